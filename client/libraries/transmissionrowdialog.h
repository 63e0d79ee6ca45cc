#pragma once

#include "libraries/transmissionrules.h"

#include <QDialog>
#include <QHash>
#include <QJsonObject>

class ErrorBar;
class QLabel;
class QPushButton;
class QWidget;

// "Add to {section}": one field per column of the section. It stores nothing itself: "Add"
// emits addRequested() with the row's body, and whoever sends it calls addFinished(): on
// success the dialog closes, on failure it shows the message and keeps the input.
class TransmissionRowDialog : public QDialog {
    Q_OBJECT
public:
    explicit TransmissionRowDialog(const SpecSection& section, QWidget* parent = nullptr);

    const SpecSection& section() const { return m_section; }
    SpecRowTexts texts() const;
    bool canAdd() const;
    void submit();
    void addFinished(bool added, const QString& message = {});

    // The field of a column: a QLineEdit, or a QPlainTextEdit for long text.
    QWidget* field(const QString& column) const { return m_fields.value(column); }
    void setText(const QString& column, const QString& text);
    QPushButton* addButton() const { return m_add; }
    ErrorBar* errorBar() const { return m_error; }

signals:
    void addRequested(const QJsonObject& row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshAdd();

    SpecSection m_section;
    bool m_adding = false;
    QHash<QString, QWidget*> m_fields;
    QLabel* m_numbers = nullptr;
    ErrorBar* m_error = nullptr;
    QPushButton* m_add = nullptr;
};
