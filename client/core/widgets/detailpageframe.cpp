#include "core/widgets/detailpageframe.h"

#include "core/theme.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/icons.h"
#include "core/widgets/section.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

DetailPageFrame::DetailPageFrame(const QString& kind, QWidget* parent)
    : PageFrame(kind, parent)
    , m_kind(kind)
{
    setBackButtonVisible(true);

    auto* content = new QWidget;
    m_sections = new QVBoxLayout(content);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(Theme::sectionGap);
    m_sections->addStretch(1);

    m_pages = new QStackedWidget;
    m_pages->addWidget(new EmptyState(kind + QStringLiteral(" not found")));
    m_pages->addWidget(content);
    setBody(m_pages);
}

bool DetailPageFrame::isShowingRecord() const { return m_pages->currentIndex() == 1; }

QPushButton* DetailPageFrame::addAction(const QString& label, const QString& icon, bool iconOnly)
{
    auto* button = new QPushButton(iconOnly ? QString() : label);
    if (!icon.isEmpty())
        button->setIcon(lineIcon(icon, Theme::text));
    if (iconOnly)
        button->setToolTip(label);
    button->setAccessibleName(label);
    addHeaderAction(button);
    return button;
}

void DetailPageFrame::addSection(QWidget* section)
{
    // Before the stretch that keeps the sections at the top.
    m_sections->insertWidget(m_sections->count() - 1, section);
}

QLabel* DetailPageFrame::addListSection(Section* section, QWidget* list, const QString& emptyNote)
{
    auto* note = new QLabel(emptyNote);
    note->setProperty("dim", true);
    section->addBodyWidget(list);
    section->addBodyWidget(note);
    addSection(section);
    return note;
}

void DetailPageFrame::showRecord(const QString& title, const QString& subtitle)
{
    m_pages->setCurrentIndex(1);
    setTitle(title);
    setSubtitle(subtitle);
}

void DetailPageFrame::showNotFound()
{
    setTitle(m_kind);
    setSubtitle(QString());
    m_pages->setCurrentIndex(0);
}

bool DetailPageFrame::confirmDelete(const QString& name, const QString& message)
{
    ConfirmDialog::Options options;
    options.title = QStringLiteral("Delete ") + name + QLatin1Char('?');
    options.message = message;
    options.confirmLabel = QStringLiteral("Delete");
    options.danger = true;
    return ConfirmDialog::ask(this, options);
}
