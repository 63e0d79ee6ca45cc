#pragma once

#include <QLabel>
#include <QWidget>

// A label that shows a value under a caption shown elsewhere ("Parts" beside "$12.00").
// A screen reader hears the caption as its name and the shown text as its value; a plain
// QLabel with an accessible name would hide its text from it.
class ValueLabel : public QLabel {
    Q_OBJECT
public:
    explicit ValueLabel(const QString& caption = {}, QWidget* parent = nullptr);

    QString caption() const { return accessibleName(); }
    void setCaption(const QString& caption) { setAccessibleName(caption); }
    // Sets the shown text and tells assistive tools that the value changed.
    void setValue(const QString& value);
    // The text as read out: the shown text without the invisible break opportunities.
    QString spokenValue() const;
};

// "Label    value": the label in a fixed 150-pixel column, the value beside it, wrapping.
// The value is a ValueLabel named after the label.
class InfoRow : public QWidget {
    Q_OBJECT
public:
    explicit InfoRow(const QString& label = {}, const QString& value = {}, QWidget* parent = nullptr);

    QString label() const;
    void setLabel(const QString& label);
    QString value() const { return m_valueText; }
    void setValue(const QString& value);

    ValueLabel* valueLabel() const { return m_value; }

private:
    QLabel* m_label = nullptr;
    ValueLabel* m_value = nullptr;
    QString m_valueText;
};
