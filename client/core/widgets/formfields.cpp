#include "core/widgets/formfields.h"

#include "core/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>

namespace {

class ShortText : public QPlainTextEdit {
public:
    explicit ShortText(int lines)
        : m_lines(lines)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {QPlainTextEdit::sizeHint().width(), textHeight()}; }
    QSize minimumSizeHint() const override { return {QPlainTextEdit::minimumSizeHint().width(), textHeight()}; }

private:
    // Margins are read each time: the style sheet's border and padding arrive with polishing.
    int textHeight() const
    {
        const QMargins frame = contentsMargins() + viewportMargins();
        // A few pixels more than the lines: the editor scrolls as soon as the last line's
        // leading does not fit whole.
        constexpr int slack = 4;
        return m_lines * fontMetrics().lineSpacing() + 2 * qCeil(document()->documentMargin()) + frame.top()
               + frame.bottom() + slack;
    }
    int m_lines;
};

class FormScroll : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        const QSize form = widget()->sizeHint();
        return {form.width() + reserve(), form.height() + 2 * frameWidth()};
    }
    QSize minimumSizeHint() const override
    {
        return {widget()->minimumSizeHint().width() + reserve(), 4 * fontMetrics().height()};
    }

private:
    // Room for the scroll bar, so that showing it never squeezes or covers the fields.
    int reserve() const { return 2 * frameWidth() + verticalScrollBar()->sizeHint().width(); }
};

} // namespace

namespace FormFields {

QWidget* labelled(const QString& label, QWidget* field, bool required)
{
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* name = new QLabel(block);
    name->setTextFormat(Qt::RichText);
    name->setText(label.toHtmlEscaped()
                  + (required ? QStringLiteral(" <span style=\"color:%1\">*</span>").arg(Theme::css(Theme::red))
                              : QString()));
    name->setProperty("dim", true);
    name->setBuddy(field);
    field->setAccessibleName(label);
    if (required)
        field->setAccessibleDescription(QStringLiteral("Required"));
    layout->addWidget(name);
    layout->addWidget(field);
    return block;
}

QHBoxLayout* dialogButtons(QPushButton* cancel, QPushButton* primary)
{
    primary->setAccessibleName(primary->text());
    primary->setProperty("variant", "primary");
    primary->setDefault(true);
    cancel->setAccessibleName(cancel->text());
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(primary);
    return buttons;
}

QLabel* notice(const QString& colourCss)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colourCss));
    label->hide();
    return label;
}

QPlainTextEdit* shortText(int lines)
{
    auto* field = new ShortText(lines);
    field->setTabChangesFocus(true);
    return field;
}

QScrollArea* scrolling(QWidget* form, const QString& name)
{
    auto* scroll = new FormScroll;
    scroll->setAccessibleName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(form);
    return scroll;
}

int dialogHeightCap(const QWidget* dialog)
{
    constexpr int margin = 40;
    int room = dialog->screen()->availableGeometry().height();
    if (const QWidget* parent = dialog->parentWidget())
        room = qMin(room, parent->window()->height());
    return room - 2 * margin;
}

} // namespace FormFields
