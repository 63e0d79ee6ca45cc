#pragma once

#include "records/payment.h"

#include <QList>
#include <QWidget>

#include <functional>

class EditorDraft;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ValueLabel;

// "Payments" under the totals of the work-order sheet: the bar with what is paid and the
// balance, a ruled row of inputs per payment and "+ Record payment". Every edit goes to the
// draft's payment list, which the editor's Save queues in the outbox, so payments can be taken
// offline. Only admins and service writers who may edit the work order change anything.
// A payment list is short, so each row holds real inputs; rows are rebuilt only when payments
// come or go, so a value being typed is never replaced.
class PaymentsSection : public QWidget
{
    Q_OBJECT
public:
    explicit PaymentsSection(EditorDraft& draft, QWidget* parent = nullptr);

    enum Column { Date, Method, Reference, Amount, Remove };

    int rowCount() const { return int(m_rows.size()); }
    QWidget* cell(int row, int column) const;
    // "Paid $0.00 · Balance $850.00".
    QString summary() const;
    QPushButton* recordButton() const { return m_record; }
    QLabel* emptyNote() const { return m_empty; }

private:
    struct Row
    {
        Payment payment;
        QWidget* widget = nullptr;
        QList<QWidget*> cells; // one per Column; no remove button when read-only
    };

    void refresh();
    void rebuild(const QList<Payment>& payments);
    QWidget* makeRow(int index);
    void showValues(int index);
    void edit(const QString& key, const std::function<void(Payment&)>& change);

    EditorDraft& m_draft;
    ValueLabel* m_summary = nullptr;
    QVBoxLayout* m_body = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_footer = nullptr;
    QPushButton* m_record = nullptr;
    QList<Row> m_rows;
    bool m_editable = false;
    bool m_built = false;
};
