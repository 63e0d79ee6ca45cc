#include "core/widgets/numberinput.h"

#include "records/format.h"

#include <QFocusEvent>
#include <QLocale>
#include <QTimer>

#include <cmath>

NumberInput::NumberInput(QWidget* parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(this, &QLineEdit::textEdited, this, &NumberInput::onTextEdited);
}

void NumberInput::setValue(std::optional<double> value)
{
    m_value = value;
    if (!m_editing)
        showValue();
}

void NumberInput::setMoney(bool money)
{
    m_money = money;
    if (!m_editing)
        showValue();
}

void NumberInput::setInteger(bool integer)
{
    m_integer = integer;
    setInputMethodHints(integer ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
}

QString NumberInput::displayText(std::optional<double> value, bool money)
{
    if (!value || !std::isfinite(*value))
        return {};
    // Adding 0.0 turns -0 into 0, so a cleared negative never shows "-0".
    const double v = *value + 0.0;
    if (money)
        return QString::number(v, 'f', 2);
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

void NumberInput::onTextEdited(const QString& typed)
{
    QString text = typed;
    if (m_integer) {
        text.removeIf([](QChar c) { return c < u'0' || c > u'9'; });
        if (text != typed) {
            // Keep the cursor after the same digit it followed.
            int cursor = 0;
            for (QChar c : typed.left(cursorPosition()))
                cursor += (c >= u'0' && c <= u'9') ? 1 : 0;
            setText(text);
            setCursorPosition(cursor);
        }
    }
    std::optional<double> parsed = parseMoneyInput(text);
    if (parsed && m_integer)
        parsed = std::round(*parsed);
    m_value = parsed;
    emit valueChanged(parsed);
}

void NumberInput::showValue() { setText(displayText(m_value, m_money)); }

void NumberInput::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    m_editing = true;
    // Deferred: the mouse press that brought the focus would otherwise clear the selection.
    QTimer::singleShot(0, this, [this] {
        if (m_editing)
            selectAll();
    });
}

void NumberInput::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A popup (the context menu) takes the focus without ending the edit.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    m_editing = false;
    showValue();
}
