#pragma once

#include <QLineEdit>

#include <optional>

// A right-aligned number field. Not focused, it shows its value (money with two decimals);
// focused, it shows exactly what is typed and reports the parsed value on every change.
class NumberInput : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberInput(QWidget* parent = nullptr);

    std::optional<double> value() const { return m_value; }
    // Shown at once unless the user is typing in the field.
    void setValue(std::optional<double> value);

    void setMoney(bool money);
    bool isMoney() const { return m_money; }
    // Keeps only the digits 0 to 9 of what is typed.
    void setInteger(bool integer);
    bool isInteger() const { return m_integer; }

    // The text shown for a value when the field is not being edited.
    static QString displayText(std::optional<double> value, bool money);

signals:
    // Null when the text does not read as a number.
    void valueChanged(std::optional<double> value);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextEdited(const QString& text);
    void showValue();

    std::optional<double> m_value;
    bool m_money = false;
    bool m_integer = false;
    bool m_editing = false;
};
