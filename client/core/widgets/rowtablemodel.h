#pragma once

#include "core/widgets/tablesortproxy.h"

#include <QAbstractTableModel>
#include <QList>

#include <functional>
#include <utility>

// One column of a RowTableModel: its header, how a row renders in it and, for a sortable
// column, the row's sort value (a number or a text).
template <typename Row>
struct TableColumn {
    using Render = std::function<QString(const Row&)>;
    using SortValue = std::function<QVariant(const Row&)>;
    using Extra = std::function<QVariant(const Row&, int role)>;

    TableColumn(QString label, Render render, SortValue sort = nullptr, int width = 0,
                Qt::Alignment align = Qt::AlignLeft, Extra extra = nullptr)
        : label(std::move(label))
        , render(std::move(render))
        , sort(std::move(sort))
        , width(width)
        , align(align)
        , extra(std::move(extra))
    {
    }

    QString label;
    Render render;
    SortValue sort;        // empty: the column does not sort
    int width = 0;         // 0: the table's default width
    Qt::Alignment align = Qt::AlignLeft;
    // Any other role of a cell (colours, icons, tooltips); an invalid QVariant for none.
    Extra extra;
};

// A read-only table of plain records, described by its columns. Replace the rows whole
// with setRows(); a SortableTable shows it sorted without touching this order.
template <typename Row>
class RowTableModel : public QAbstractTableModel {
public:
    explicit RowTableModel(QList<TableColumn<Row>> columns, QObject* parent = nullptr)
        : QAbstractTableModel(parent)
        , m_columns(std::move(columns))
    {
    }

    void setRows(QList<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QList<Row>& rows() const { return m_rows; }
    const Row& row(int index) const { return m_rows.at(index); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const Row& r = m_rows.at(index.row());
        const TableColumn<Row>& column = m_columns.at(index.column());
        switch (role) {
        case Qt::DisplayRole:
            return column.render ? column.render(r) : QString();
        case Qt::TextAlignmentRole:
            return int(column.align | Qt::AlignVCenter);
        case TableRole::SortValue:
            return column.sort ? column.sort(r) : QVariant();
        default:
            return column.extra ? column.extra(r, role) : QVariant();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
            return {};
        const TableColumn<Row>& column = m_columns.at(section);
        switch (role) {
        case Qt::DisplayRole:
            return column.label;
        case Qt::TextAlignmentRole:
            return int(column.align | Qt::AlignVCenter);
        case TableRole::Width:
            return column.width > 0 ? QVariant(column.width) : QVariant();
        case TableRole::Sortable:
            return bool(column.sort);
        default:
            return {};
        }
    }

private:
    QList<TableColumn<Row>> m_columns;
    QList<Row> m_rows;
};
