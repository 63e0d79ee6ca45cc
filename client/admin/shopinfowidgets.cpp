/*
 * Implements three small controls that keep what is seen and what screen readers hear in step.
 * BusyButton swaps its label for a spinner, OutcomeBar routes success, error and clearing through
 * one private method, and LogoView switches between a picture and a placeholder text. Each can be
 * updated repeatedly, as every update sets the complete state again.
 */
#include "admin/shopinfowidgets.h"

#include "admin/shopinfologo.h"
#include "core/theme.h"
#include "core/widgets/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>

BusyButton::BusyButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , m_text(text)
{
    // Set explicitly because the visible text is emptied while busy, which would leave screen
    // readers without a name.
    setAccessibleName(text);
    m_spinner = new Spinner(this);
    m_spinner->setFixedSize(16, 16);
    m_spinner->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
}

void BusyButton::setBusy(bool busy)
{
    // Stored before setText, because the layout update that setText triggers asks sizeHint, which
    // reads this flag.
    m_busy = busy;
    // The label's width is kept, so the header does not jump.
    setText(busy ? QString() : m_text);
    m_spinner->setVisible(busy);
    setAccessibleDescription(busy ? QStringLiteral("Working") : QString());
}

QSize BusyButton::sizeHint() const
{
    QSize hint = QPushButton::sizeHint();
    if (m_busy)
        hint.setWidth(std::max(hint.width(), fontMetrics().horizontalAdvance(m_text) + 26));
    return hint;
}

OutcomeBar::OutcomeBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("outcomeBar"));
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(m_text, 1);
    setVisible(false);
}

void OutcomeBar::showSuccess(const QString& text)
{
    show(text, false);
}

void OutcomeBar::showError(const QString& text)
{
    show(text, true);
}

void OutcomeBar::clear()
{
    show({}, false);
}

// This overload hides QWidget::show within the class, so visibility is changed through setVisible.
void OutcomeBar::show(const QString& text, bool error)
{
    m_textValue = text;
    m_error = error;
    m_text->setText(text);
    const QColor tone = error ? Theme::red : Theme::green;
    // The selectors match the object name set in the constructor; changing one without the other
    // drops the styling.
    setStyleSheet(QStringLiteral("#outcomeBar { background: %1; border: 1px solid %2; border-radius: 6px; }"
                                 "#outcomeBar QLabel { color: %3; }")
                      .arg(Theme::css(Theme::withAlpha(tone, 0.15)), Theme::css(Theme::withAlpha(tone, 0.5)),
                           Theme::css(Theme::text)));
    setAccessibleName(error ? QStringLiteral("Error") : QStringLiteral("Done"));
    setAccessibleDescription(text);
    setVisible(!text.isEmpty());
}

LogoView::LogoView(QSize box, const QString& none, QWidget* parent)
    : QLabel(parent)
    , m_box(box)
    , m_none(none)
{
    setAlignment(Qt::AlignCenter);
    setLogo(std::nullopt);
}

void LogoView::setLogo(const std::optional<QString>& dataAddress)
{
    const QPixmap pixmap = logoPixmap(dataAddress, m_box);
    // Judged by the resulting pixmap, so an address that yields no picture also falls back to the
    // placeholder.
    m_hasLogo = !pixmap.isNull();
    if (m_hasLogo) {
        setPixmap(pixmap);
        // The logo prints on paper: it is shown on white.
        setStyleSheet(QStringLiteral("background: white; border-radius: 4px; padding: 4px;"));
        setAccessibleName(QStringLiteral("Logo"));
        setAccessibleDescription(QStringLiteral("%1 by %2 pixels").arg(pixmap.width()).arg(pixmap.height()));
    } else {
        setPixmap({});
        setText(m_none);
        setStyleSheet({});
        setAccessibleName(QStringLiteral("Logo"));
        setAccessibleDescription(m_none);
    }
    setProperty("dim", !m_hasLogo);
    // Style sheet rules that test a property are not re-evaluated when it changes; polishing again
    // makes the new "dim" value take effect.
    style()->unpolish(this);
    style()->polish(this);
}
