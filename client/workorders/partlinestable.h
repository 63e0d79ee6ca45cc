#pragma once

#include "records/workorder.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// The ruled table of a work order's lines: description, quantity or hours, unit price,
// amount and a remove button. A work order has few lines, so each is a row of real inputs.
// Rows are rebuilt only when lines come or go, so a value being typed is never replaced.
class PartLinesTable : public QWidget
{
    Q_OBJECT
public:
    explicit PartLinesTable(QWidget* parent = nullptr);

    void setLines(const QList<PartLine>& lines, bool editable);
    int rowCount() const { return int(m_rows.size()); }
    // The inputs of a row, for the editor's tests and for focus handling.
    QWidget* cell(int row, int column) const;

    enum Column { Description, Quantity, Unit, Amount, Remove };

signals:
    // A typed change; the number inputs store an empty or unreadable text as 0.
    void lineEdited(const PartLine& line);
    void removeRequested(const QString& key);

private:
    struct Row
    {
        PartLine line;
        QWidget* widget = nullptr;
        QList<QWidget*> cells; // one per Column
    };

    void rebuild(const QList<PartLine>& lines);
    QWidget* makeRow(int index, const PartLine& line);
    void showValues(int index);
    void edit(const QString& key, const std::function<void(PartLine&)>& change);

    QVBoxLayout* m_body = nullptr;
    QList<Row> m_rows;
    QWidget* m_noParts = nullptr;
    bool m_editable = true;
};
