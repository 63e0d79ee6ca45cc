#pragma once

#include "records/workorder.h"

#include <QWidget>

class NumberInput;
class ValueLabel;

// The totals under the line table: Labor (typed), Parts, Total, Paid and Balance Due.
class PartLinesTotals : public QWidget
{
    Q_OBJECT
public:
    explicit PartLinesTotals(QWidget* parent = nullptr);

    void showTotals(const WorkOrder& order, double paid, bool editable);

    NumberInput* laborInput() const { return m_labor; }
    // The text of a row: "Parts", "Total", "Paid" or "Balance Due".
    QString figure(const QString& row) const;
    QWidget* laborRow() const { return m_laborRow; }

signals:
    // An emptied or unreadable Labor field counts as 0.
    void laborEdited(double labor);

private:
    NumberInput* m_labor = nullptr;
    QWidget* m_laborRow = nullptr;
    ValueLabel* m_parts = nullptr;
    ValueLabel* m_total = nullptr;
    ValueLabel* m_paid = nullptr;
    ValueLabel* m_balance = nullptr;
};
