#pragma once

#include <QWidget>

class QLabel;

// "Label    value": the label in a fixed 150-pixel column, the value beside it, wrapping.
class InfoRow : public QWidget {
    Q_OBJECT
public:
    explicit InfoRow(const QString& label = {}, const QString& value = {}, QWidget* parent = nullptr);

    QString label() const;
    void setLabel(const QString& label);
    QString value() const { return m_valueText; }
    void setValue(const QString& value);

    QLabel* valueLabel() const { return m_value; }

private:
    QLabel* m_label = nullptr;
    QLabel* m_value = nullptr;
    QString m_valueText;
};
