/*
 * Edits the shop's details, logo and terms on one page, and offers the data export and the
 * deletion of the account. Typed details and terms go into m_copy, which Save compares with the
 * shop in the state store and sends; a logo is stored at once, without Save. Requests run as
 * coroutines, and each checks after a wait that the page still exists. m_busy keeps saving and
 * logo work apart, while m_exporting covers the export alone. Changes to the state's shop or logo
 * come back through followShop, which leaves the typed text alone.
 */
#include "admin/shopinfopage.h"

#include "admin/shopinfodeletedialog.h"
#include "admin/shopinfologo.h"
#include "admin/shopinfowidgets.h"
#include "core/apiclient.h"
#include "core/files.h"
#include "core/guardedcall.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/formfields.h"
#include "core/widgets/icons.h"
#include "core/widgets/section.h"
#include "sync/dataloader.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The dynamic property that carries a section's zero-based index on its heading, text and buttons.
// The texts read out to the user count from 1 instead.
const char* const kSection = "termsSection";

QLabel* dimLine(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setProperty("dim", true);
    return label;
}

// The role becomes the object name, by which rebuildTerms finds the button again to give it the
// focus.
QToolButton* sectionButton(const QIcon& icon, const QString& tip, const QString& role, qsizetype index)
{
    auto* button = new QToolButton;
    button->setObjectName(role);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    // Every section carries the same three buttons; the description says whose they are.
    button->setAccessibleDescription(QStringLiteral("Section %1").arg(index + 1));
    button->setProperty("iconOnly", true);
    button->setProperty(kSection, qint64(index));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// What has come in of the archive, for the line beside the bar and the bar's description.
QString exportProgressText(qint64 received, qint64 total)
{
    // A total of zero or less counts as unknown and is left out. With 1048576 of 4194304 bytes an
    // English locale gives "1.00 MiB of 4.00 MiB downloaded".
    const QLocale locale;
    if (total > 0)
        return QStringLiteral("%1 of %2 downloaded").arg(locale.formattedDataSize(received), locale.formattedDataSize(total));
    return QStringLiteral("%1 downloaded").arg(locale.formattedDataSize(received));
}

} // namespace

// The sections are built first, because filling them ends in updateButtons, which touches buttons
// from several of them. The page shows the state's current shop at once, and load() then brings it
// up to date.
ShopInfoPage::ShopInfoPage(AdminServices services, QWidget* parent)
    : PageFrame(Screens::title(Screens::shopInfo), parent)
    , m_services(services)
    , m_copy(services.state.state().shop)
{
    m_save = new BusyButton(QStringLiteral("Save"));
    m_save->setProperty("variant", "primary");
    addHeaderAction(m_save);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::sectionGap);
    m_outcome = new OutcomeBar;
    layout->addWidget(m_outcome);
    layout->addWidget(buildDetails());
    layout->addWidget(buildLogo());
    layout->addWidget(buildTerms());
    layout->addWidget(buildExport());
    layout->addWidget(buildDelete());
    layout->addStretch(1);
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(body);

    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Other parts of the state change without any work here. The page is the connection's context
    // object, so the connection ends with it.
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::Shop | StateField::ShopLogo))
            followShop();
    });
    fillDetails();
    rebuildTerms();
    followShop();
    load();
}

QPushButton* ShopInfoPage::saveButton() const
{
    return m_save;
}

QWidget* ShopInfoPage::buildDetails()
{
    auto* section = new Section(QStringLiteral("Shop"));
    section->setAccessibleName(QStringLiteral("Shop"));
    section->addBodyWidget(dimLine(QStringLiteral("Shown at the top of every work order and printout.")));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    const QList<ShopField> fields = shopDetailFields();
    // Two fields to a row, filled from left to right: the field at index 3 lands in row 1, column
    // 1.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const ShopField field = fields.at(i);
        auto* edit = new QLineEdit;
        if (field == ShopField::Tagline)
            edit->setPlaceholderText(QStringLiteral("e.g. In-shop & mobile automotive repair"));
        m_fields.insert(field, edit);
        grid->addWidget(FormFields::labelled(shopFieldLabel(field), edit, field == ShopField::Name), int(i / 2),
                        int(i % 2));
        // textChanged also fires when code sets the text, not just on typing, which is why
        // fillDetails blocks the signals while it writes.
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            setShopFieldText(m_copy, field, text);
            updateButtons();
        });
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    section->bodyLayout()->addLayout(grid);
    return section;
}

QWidget* ShopInfoPage::buildLogo()
{
    auto* section = new Section(QStringLiteral("Logo"));
    section->setAccessibleName(QStringLiteral("Logo"));
    auto* row = new QHBoxLayout;
    m_logo = new LogoView(QSize(180, 80), QStringLiteral("No logo"));
    row->addWidget(m_logo);
    row->addStretch(1);
    m_chooseLogo = new QPushButton(QStringLiteral("Choose Logo…"));
    m_removeLogo = new QPushButton(lineIcon(QStringLiteral("bin"), Theme::textDim), QStringLiteral("Remove"));
    m_removeLogo->setAccessibleName(QStringLiteral("Remove"));
    row->addWidget(m_chooseLogo);
    row->addWidget(m_removeLogo);
    section->bodyLayout()->addLayout(row);

    // The chooser returns an empty path when cancelled, and then nothing is started or cleared.
    connect(m_chooseLogo, &QPushButton::clicked, this, [this] {
        const QString path = chooseLogoFile(this);
        if (!path.isEmpty())
            useLogoFile(path);
    });
    connect(m_removeLogo, &QPushButton::clicked, this, [this] { removeLogo(); });
    return section;
}

QWidget* ShopInfoPage::buildTerms()
{
    auto* section = new Section(QStringLiteral("Terms & Conditions"));
    section->setAccessibleName(QStringLiteral("Terms & Conditions"));
    m_addSection = new QPushButton(lineIcon(QStringLiteral("add"), Theme::text), QStringLiteral("Add a section"));
    m_addSection->setAccessibleName(QStringLiteral("Add a section"));
    section->addHeaderAction(m_addSection);
    m_termsNote = dimLine({});
    section->addBodyWidget(m_termsNote);
    m_termsLayout = new QVBoxLayout;
    m_termsLayout->setContentsMargins(0, 0, 0, 0);
    m_termsLayout->setSpacing(12);
    section->bodyLayout()->addLayout(m_termsLayout);

    // The new section goes to the end and its heading gets the focus, ready for typing: with two
    // sections present it has index 2. newTermsSection is given the existing sections to make it
    // from.
    connect(m_addSection, &QPushButton::clicked, this, [this] {
        QList<ShopTerm> terms = m_copy.terms;
        terms.append(newTermsSection(terms));
        changeTerms(terms, terms.size() - 1, QStringLiteral("heading"));
    });
    return section;
}

QWidget* ShopInfoPage::buildExport()
{
    m_exportSection = new Section(QStringLiteral("Export data"));
    m_exportSection->setAccessibleName(QStringLiteral("Export data"));
    m_exportSection->addBodyWidget(
        dimLine(QStringLiteral("Every record and stored file of the shop in one ZIP archive: a JSON file for each kind of record, "
                               "spreadsheets (CSV) of customers, vehicles, work orders and inventory, and the photos, files and "
                               "signatures. Passwords are not included.")));
    m_export = new QPushButton(QStringLiteral("Export all data…"));
    m_export->setAccessibleName(QStringLiteral("Export all data"));
    m_exportProgress = new QProgressBar;
    m_exportProgress->setAccessibleName(QStringLiteral("Export progress"));
    // The bar draws no text of its own; the label beside it carries the amounts, and exportAll
    // repeats them in the bar's accessible description.
    m_exportProgress->setTextVisible(false);
    m_exportProgress->setMaximumWidth(240);
    m_exportProgress->hide();
    m_exportStatus = new QLabel;
    m_exportStatus->setProperty("dim", true);
    m_exportStatus->hide();
    auto* row = new QHBoxLayout;
    row->addWidget(m_export);
    row->addWidget(m_exportProgress);
    row->addWidget(m_exportStatus);
    row->addStretch(1);
    m_exportSection->bodyLayout()->addLayout(row);
    connect(m_export, &QPushButton::clicked, this, [this] { exportAll(); });
    return m_exportSection;
}

QWidget* ShopInfoPage::buildDelete()
{
    m_deleteSection = new Section(QStringLiteral("Delete account"));
    m_deleteSection->setAccessibleName(QStringLiteral("Delete account"));
    m_deleteText = dimLine({});
    m_deleteSection->addBodyWidget(m_deleteText);
    m_delete = new QPushButton(lineIcon(QStringLiteral("bin"), Qt::white), QStringLiteral("Delete Shop Account"));
    m_delete->setAccessibleName(QStringLiteral("Delete Shop Account"));
    m_delete->setProperty("variant", "danger");
    auto* row = new QHBoxLayout;
    row->addWidget(m_delete);
    row->addStretch(1);
    m_deleteSection->bodyLayout()->addLayout(row);
    connect(m_delete, &QPushButton::clicked, this, &ShopInfoPage::openDeleteDialog);
    return m_deleteSection;
}

// Builds the editor of one section. Its handlers keep the index they were built with, so it is
// valid only while the order and number of sections stay the same. Whatever adds, removes or moves
// a section, or replaces the list, has to rebuild the lines, as changeTerms does; otherwise typing
// would land in the wrong section or outside the list.
QWidget* ShopInfoPage::makeTermsLine(qsizetype index)
{
    const ShopTerm& term = m_copy.terms.at(index);
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("termsLine"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(6);
    auto* heading = new QLineEdit(term.heading);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setPlaceholderText(QStringLiteral("Heading (e.g. 1. Authorization.)"));
    heading->setAccessibleName(QStringLiteral("Heading of section %1").arg(index + 1));
    heading->setProperty(kSection, qint64(index));
    QPlainTextEdit* text = FormFields::shortText(3);
    text->setObjectName(QStringLiteral("body"));
    text->setPlainText(term.body);
    text->setPlaceholderText(QStringLiteral("Text"));
    text->setAccessibleName(QStringLiteral("Text of section %1").arg(index + 1));
    // Without this Tab would insert a tab character, and a keyboard user could not leave the field
    // with it.
    text->setTabChangesFocus(true);
    text->setProperty(kSection, qint64(index));
    fields->addWidget(heading);
    fields->addWidget(text);
    layout->addLayout(fields, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    auto* up = sectionButton(chevronIcon(-1), QStringLiteral("Move up"),
                             QStringLiteral("moveUp"), index);
    // The first section cannot go up and the last cannot go down, so the index passed on after a
    // move stays inside the list. A single section has both buttons disabled.
    up->setEnabled(index > 0);
    auto* down = sectionButton(chevronIcon(1), QStringLiteral("Move down"),
                               QStringLiteral("moveDown"), index);
    down->setEnabled(index < m_copy.terms.size() - 1);
    auto* remove =
        sectionButton(lineIcon(QStringLiteral("bin"), Theme::textDim), QStringLiteral("Delete"),
                      QStringLiteral("delete"), index);
    buttons->addWidget(up);
    buttons->addWidget(down);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Connected after the heading and text were filled, so building a line does not count as an
    // edit. Typing changes the copy in place and needs no rebuild, which would take the cursor
    // away.
    connect(heading, &QLineEdit::textChanged, this, [this, index](const QString& value) {
        m_copy.terms[index].heading = value;
        updateButtons();
    });
    connect(text, &QPlainTextEdit::textChanged, this, [this, index, text] {
        m_copy.terms[index].body = text->toPlainText();
        updateButtons();
    });
    connect(up, &QToolButton::clicked, this, [this, index] {
        changeTerms(movedTermsSection(m_copy.terms, index, -1), index - 1, QStringLiteral("moveUp"));
    });
    connect(down, &QToolButton::clicked, this, [this, index] {
        changeTerms(movedTermsSection(m_copy.terms, index, 1), index + 1, QStringLiteral("moveDown"));
    });
    connect(remove, &QToolButton::clicked, this, [this, index] {
        QList<ShopTerm> terms = m_copy.terms;
        terms.removeAt(index);
        // The focus goes to the section that took the deleted one's place, or to the new last one:
        // deleting index 2 of three gives min(2, 1) = 1. Deleting the only section gives -1, which
        // sends the focus to the add button.
        changeTerms(terms, std::min(index, terms.size() - 1), QStringLiteral("delete"));
    });
    return line;
}

// The way in for adding, moving and deleting: the copy is replaced first, because the lines are
// built from it. Nothing is sent until Save.
void ShopInfoPage::changeTerms(QList<ShopTerm> terms, qsizetype focusIndex, const QString& focusRole)
{
    m_copy.terms = std::move(terms);
    rebuildTerms(focusIndex, focusRole);
    updateButtons();
}

// Throws all lines away and builds them anew from m_copy.terms, which renews the indexes held by
// their handlers. An index outside the list together with a role puts the focus on the add button;
// with an empty role the focus is not set at all.
void ShopInfoPage::rebuildTerms(qsizetype focusIndex, const QString& focusRole)
{
    // Later, not now: the button that asked for the rebuild is still reporting its click.
    for (QWidget* line : std::as_const(m_termsLines)) {
        // Deletion waits for the event loop, so the old line is taken out of the layout and hidden
        // now; otherwise it would show together with its replacement.
        m_termsLayout->removeWidget(line);
        line->hide();
        line->deleteLater();
    }
    m_termsLines.clear();
    for (qsizetype i = 0; i < m_copy.terms.size(); ++i) {
        QWidget* line = makeTermsLine(i);
        m_termsLayout->addWidget(line);
        m_termsLines.append(line);
    }
    m_termsNote->setText(m_copy.terms.isEmpty()
                             ? QStringLiteral("No terms yet: the customer copy has no terms page or terms signature. "
                                              "Add your own (have them reviewed by your attorney).")
                             : QStringLiteral("Printed on the customer copy, with a line for the customer to sign."));

    // The rebuild took the pressed button away; the focus stays with the section it moved.
    if (focusIndex >= 0 && focusIndex < m_termsLines.size()) {
        // The object names repeat in every line, so the search starts at the one line meant. A
        // section moved from index 1 to 0 finds its "moveUp" button disabled, and its heading
        // takes the focus instead.
        QWidget* target = m_termsLines.at(focusIndex)->findChild<QWidget*>(focusRole);
        if (!target || !target->isEnabled())
            target = m_termsLines.at(focusIndex)->findChild<QWidget*>(QStringLiteral("heading"));
        target->setFocus();
    } else if (!focusRole.isEmpty()) {
        m_addSection->setFocus();
    }
}

void ShopInfoPage::fillDetails()
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // Without the blocker each setText would run the field's handler, writing the text back
        // into the copy and updating the buttons once per field. One update follows after the
        // loop.
        const QSignalBlocker quiet(it.value());
        it.value()->setText(shopFieldText(m_copy, it.key()));
    }
    updateButtons();
}

// Refreshes what depends on the state rather than on the typed copy. The typed fields are not
// rewritten, so edits survive a state change; the buttons are checked again because the shop they
// compare with may be different now.
void ShopInfoPage::followShop()
{
    const AppState& state = m_services.state.state();
    // The has_logo flag decides: a picture still held in the state is not shown without it. The
    // button texts below ask the view, so the logo has to be set before them.
    m_logo->setLogo(state.shop.has_logo ? state.shopLogo : std::nullopt);
    m_chooseLogo->setText(m_logo->hasLogo() ? QStringLiteral("Change…") : QStringLiteral("Choose Logo…"));
    m_chooseLogo->setAccessibleName(m_logo->hasLogo() ? QStringLiteral("Change logo") : QStringLiteral("Choose Logo"));
    m_removeLogo->setVisible(m_logo->hasLogo());
    m_exportSection->setVisible(state.user && state.user->role == QLatin1String("admin"));
    m_deleteSection->setVisible(state.shop.id != 1);
    // The name comes from the state, not from the copy, so the warning names the stored shop even
    // while another name is being typed.
    m_deleteText->setText(deleteShopWarning(state.shop.name));
    updateButtons();
}

QCoro::Task<> ShopInfoPage::load()
{
    // What the reload may replace: only what nobody touched while it was out.
    const QString nameBefore = m_copy.name;
    const QList<ShopTerm> termsBefore = m_copy.terms;
    QPointer<ShopInfoPage> self(this);
    // The result is not looked at: whatever shop the state holds afterwards is used, and loaded()
    // is sent after a failed reload too.
    co_await m_services.loader.loadShop();
    if (!self)
        co_return;
    const Shop& fresh = m_services.state.state().shop;
    if (m_copy.name == nameBefore) {
        const QList<ShopTerm> terms = m_copy.terms;
        m_copy = fresh;
        m_copy.terms = terms;
        fillDetails();
    }
    // Terms edited during the reload differ from the earlier list and stay. Untouched ones are
    // replaced, and their lines rebuilt to match.
    if (m_copy.terms == termsBefore) {
        m_copy.terms = fresh.terms;
        rebuildTerms();
    }
    updateButtons();
    emit loaded();
}

// Sends up to two requests in order, details and then terms, each only when its part differs from
// the state. A failure of the first keeps the second from being sent, and its message is the one
// shown. A call while busy, or with nothing that can be saved, ends without saveFinished.
QCoro::Task<> ShopInfoPage::save()
{
    if (m_busy || !canSaveShopInfo(m_copy, m_services.state.state().shop))
        co_return;
    QPointer<ShopInfoPage> self(this);
    setBusy(true);
    m_outcome->clear();
    // A fresh result counts as success. When only the terms changed, the first request is skipped
    // and the check below still lets the terms through.
    Result<void> result;
    if (shopDetailsDiffer(m_copy, m_services.state.state().shop)) {
        result = co_await m_services.loader.saveShopInfo(m_copy);
        if (!self)
            co_return;
    }
    // Reads the state again instead of a shop kept from before the wait, since the first request
    // may have changed it.
    if (result.ok() && m_copy.terms != m_services.state.state().shop.terms) {
        result = co_await m_services.loader.saveShopTerms(m_copy.terms);
        if (!self)
            co_return;
    }
    setBusy(false);
    if (result.ok()) {
        m_copy = m_services.state.state().shop;
        fillDetails();
        rebuildTerms();
        m_outcome->showSuccess(QStringLiteral("Saved."));
    } else {
        m_outcome->showError(result.error().message);
    }
    updateButtons();
    emit saveFinished();
}

// The path is taken by value: the click handler's own string is gone by the time the coroutine
// resumes. The logo view is not touched here; it follows the state's change through followShop.
QCoro::Task<> ShopInfoPage::useLogoFile(QString path)
{
    if (m_busy)
        co_return;
    QPointer<ShopInfoPage> self(this);
    setBusy(true);
    m_outcome->clear();
    const std::optional<Result<void>> stored = co_await setShopLogoFromFile(this, m_services.loader, path);
    if (!self || !stored)
        co_return;
    setBusy(false);
    if (stored->ok())
        m_outcome->showSuccess(QStringLiteral("Logo saved."));
    else
        m_outcome->showError(stored->error().message);
    emit logoFinished();
}

QCoro::Task<> ShopInfoPage::removeLogo()
{
    if (m_busy)
        co_return;
    QPointer<ShopInfoPage> self(this);
    setBusy(true);
    m_outcome->clear();
    // An empty optional in place of PNG bytes is how the loader is told to remove the logo.
    const Result<void> removed = co_await m_services.loader.setShopLogo(std::nullopt);
    if (!self)
        co_return;
    setBusy(false);
    if (removed.ok())
        m_outcome->showSuccess(QStringLiteral("Logo removed."));
    else
        m_outcome->showError(removed.error().message);
    emit logoFinished();
}

// Downloads the archive into memory and then has it saved as a file. It does not take m_busy, so
// saving and logo changes stay possible during a long download; m_exporting stops only a second
// export.
QCoro::Task<> ShopInfoPage::exportAll()
{
    if (m_exporting)
        co_return;
    QPointer<ShopInfoPage> self(this);
    m_exporting = true;
    m_outcome->clear();
    // A busy bar until the size is known; an archive made while it is sent never says it.
    m_exportProgress->setRange(0, 0);
    m_exportProgress->show();
    m_exportStatus->setText(QStringLiteral("Preparing the archive…"));
    m_exportStatus->show();
    updateButtons();
    // The callback holds guarded pointers to the two widgets instead of `this`, since it may still
    // be called once the page is gone.
    QPointer<QProgressBar> bar(m_exportProgress);
    QPointer<QLabel> status(m_exportStatus);
    auto progress = [bar, status](qint64 received, qint64 total) {
        if (!bar || !status)
            return;
        // The bar takes int values, which a large archive's byte counts would exceed, so progress
        // is scaled to thousandths: 3000000 of 12000000 bytes sets 250. With an unknown total the
        // bar stays in its busy state and only the text moves on.
        if (total > 0) {
            bar->setRange(0, 1000);
            bar->setValue(int(received * 1000 / total));
        }
        const QString text = exportProgressText(received, total);
        status->setText(text);
        bar->setAccessibleDescription(text);
    };
    const Result<BytesResponse> answer =
        co_await guardedCall(m_services.state, m_services.api.bytes(QStringLiteral("/shop/export"), progress));
    if (!self)
        co_return;
    if (answer.ok()) {
        // Shows a full bar while the file is being saved, also when the size was never known and
        // the bar was still in its busy state.
        m_exportProgress->setRange(0, 1);
        m_exportProgress->setValue(1);
        const BytesResponse& archive = answer.value();
        // The server's file name wins; the fixed one serves only when the answer carries none.
        const QString name = archive.fileName.isEmpty() ? QStringLiteral("shop-export.zip") : archive.fileName;
        const FileResult saved = co_await saveFile(archive.data, name, QStringLiteral("application/zip"), false);
        if (!self)
            co_return;
        // A result that is neither done nor failed shows no message, and the export still ends
        // normally below.
        if (saved.done())
            m_outcome->showSuccess(QStringLiteral("Export saved."));
        else if (saved.failed())
            m_outcome->showError(saved.message);
    } else {
        m_outcome->showError(answer.error().message);
    }
    // Reached after success and failure alike, so the export button comes back and the progress
    // widgets disappear in both cases.
    m_exporting = false;
    m_exportProgress->hide();
    m_exportStatus->hide();
    updateButtons();
    emit exportFinished();
}

ShopDeleteDialog* ShopInfoPage::deleteDialog() const
{
    return m_deleteDialog;
}

void ShopInfoPage::openDeleteDialog()
{
    // One dialog at a time: a second request leaves the open one, and what was typed in it, as it
    // is.
    if (m_deleteDialog)
        return;
    m_deleteDialog = new ShopDeleteDialog(m_services.loader, m_services.state.state().shop.name, this);
    m_deleteDialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and blocks only the parent window, unlike exec(), which would run a
    // nested event loop here.
    m_deleteDialog->open();
}

void ShopInfoPage::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setBusy(busy);
    updateButtons();
}

// Sets all button states from the two flags and the copy, so it has to run after any change to
// them. Save needs both an idle page and a copy that canSaveShopInfo accepts against the stored
// shop.
void ShopInfoPage::updateButtons()
{
    m_save->setEnabled(!m_busy && canSaveShopInfo(m_copy, m_services.state.state().shop));
    m_chooseLogo->setEnabled(!m_busy);
    m_removeLogo->setEnabled(!m_busy);
    m_export->setEnabled(!m_exporting);
}
