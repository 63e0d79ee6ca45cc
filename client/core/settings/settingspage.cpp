#include "core/settings/settingspage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/defaults.h"
#include "core/localstore.h"
#include "core/persistence.h"
#include "core/settings/printingnote.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/section.h"
#include "records/format.h"
#include "records/labels.h"

namespace {

QLabel* dimLabel(const QString& text, bool small, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("dim", true);
    label->setProperty("small", small);
    label->setWordWrap(true);
    return label;
}

// A labelled text field with its hint; screen readers get the label as the
// field's name and the hint as its description.
QLineEdit* addTextField(Section* section, const QString& label, const QString& hint)
{
    auto* name = new QLabel(label, section);
    auto* field = new QLineEdit(section);
    name->setBuddy(field);
    field->setAccessibleName(label);
    field->setAccessibleDescription(hint);
    field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    section->addBodyWidget(name);
    section->addBodyWidget(dimLabel(hint, true, section));
    section->addBodyWidget(field);
    return field;
}

} // namespace

QString thisPcText(const AppState& state)
{
    const QString name = state.user ? state.user->name : QString();
    QString synced = state.lastRefresh ? formatDateTime(state.lastRefresh) : QString();
    // A time that cannot be read says as much as none at all.
    if (synced.isEmpty())
        synced = QStringLiteral("never");
    return QStringLiteral("Signed in as ") + name + QStringLiteral(" (") + roleLabel(currentRole(state))
        + QStringLiteral("). Data is kept on this PC so the app works without internet; last synced ")
        + synced + QStringLiteral(".");
}

SettingsPage::SettingsPage(StateStore& state, LocalStore& store, QWidget* parent)
    : PageFrame(QStringLiteral("Settings"), parent)
    , m_state(state)
    , m_store(store)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::sectionGap);
    layout->addWidget(buildServerSection());
    layout->addWidget(buildManualSection());
    layout->addWidget(buildPrintingSection());
    layout->addWidget(buildThisPcSection());
    layout->addWidget(buildSaveRow());
    layout->addStretch(1);
    setBody(body);

    connect(&m_state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::User | StateField::LastRefresh))
            m_thisPc->setText(thisPcText(m_state.state()));
    });
}

QWidget* SettingsPage::buildServerSection()
{
    auto* section = new Section(QStringLiteral("Server"));
    m_server = addTextField(section, QStringLiteral("Server address"),
                            QStringLiteral("Normally ") + kDefaultServer);
    m_server->setText(m_state.state().server);
    connect(m_server, &QLineEdit::textEdited, this, [this] { setSaved(false); });
    return section;
}

QWidget* SettingsPage::buildManualSection()
{
    auto* section = new Section(QStringLiteral("Manual lookup"));
    m_manualSite = addTextField(section, QStringLiteral("Manual site"),
                                QStringLiteral("Opened by “Look Up Manual” on vehicles and work orders"));
    m_manualSite->setText(m_state.state().manualSite);
    connect(m_manualSite, &QLineEdit::textEdited, this, [this] { setSaved(false); });
    return section;
}

QWidget* SettingsPage::buildPrintingSection()
{
    auto* section = new Section(QStringLiteral("Printing"));
    const QString label = QStringLiteral(
        "I print double-sided (adds blank backs so the inspection is its own sheet and each copy "
        "starts on a new sheet)");
    m_doubleSided = new QCheckBox(label, section);
    m_doubleSided->setAccessibleName(label);
    m_doubleSided->setChecked(m_store.readPrintPrefs().doubleSided);
    // Stored at once: this choice does not wait for "Save".
    connect(m_doubleSided, &QCheckBox::toggled, this, [this](bool on) {
        m_store.writePrintPrefs({{QStringLiteral("doubleSided"), on}});
    });
    section->addBodyWidget(m_doubleSided);
    section->addBodyWidget(dimLabel(printingNote(), true, section));
    return section;
}

QWidget* SettingsPage::buildThisPcSection()
{
    auto* section = new Section(QStringLiteral("This PC"));
    m_thisPc = dimLabel(thisPcText(m_state.state()), false, section);
    m_thisPc->setTextInteractionFlags(Qt::TextSelectableByMouse);
    section->addBodyWidget(m_thisPc);
    return section;
}

QWidget* SettingsPage::buildSaveRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_save = new QPushButton(QStringLiteral("Save"), row);
    m_save->setAccessibleName(QStringLiteral("Save"));
    m_save->setProperty("variant", "primary");
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &SettingsPage::save);

    m_saved = new QLabel(QStringLiteral("Saved"), row);
    m_saved->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::green)));
    m_saved->hide();

    layout->addWidget(m_save);
    layout->addWidget(m_saved);
    layout->addStretch(1);
    return row;
}

void SettingsPage::save()
{
    const QString typedServer = m_server->text().trimmed();
    const QString server = typedServer.isEmpty() ? kDefaultServer : typedServer;
    saveSettings(m_state, m_store, server, m_manualSite->text().trimmed());
    setSaved(true);
}

void SettingsPage::setSaved(bool saved)
{
    m_saved->setVisible(saved);
}
