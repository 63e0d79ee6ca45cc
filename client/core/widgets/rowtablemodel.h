#pragma once

#include "core/widgets/keyedtablemodel.h"
#include "core/widgets/tablesortproxy.h"

#include <QList>

#include <concepts>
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

// A read-only table of plain records, described by its columns. Give it the rows with
// setRows(); a SortableTable shows them sorted and searched without touching this order.
template <typename Row>
class RowTableModel : public KeyedTableModel {
public:
    using IdOf = std::function<qint64(const Row&)>;
    using SearchTextOf = std::function<QString(const Row&)>;

    explicit RowTableModel(QList<TableColumn<Row>> columns, QObject* parent = nullptr)
        : KeyedTableModel(parent)
        , m_columns(std::move(columns))
    {
    }

    // With the records' ids known, setRows() changes only the rows whose record came, went or
    // changed (rows compare with ==, where they can); without, it replaces the rows whole.
    void setIdentity(IdOf idOf) { m_idOf = std::move(idOf); }
    // The text the table's search looks in, for TableRole::SearchText.
    void setSearchText(SearchTextOf searchText) { m_searchText = std::move(searchText); }

    void setRows(QList<Row> rows)
    {
        if (!m_idOf) {
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
            return;
        }
        replaceRows(m_rows, std::move(rows), m_idOf, [](const Row& a, const Row& b) {
            if constexpr (std::equality_comparable<Row>)
                return a == b;
            else
                return false;
        });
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
        case TableRole::SearchText:
            return m_searchText ? QVariant(m_searchText(r)) : QVariant();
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
    IdOf m_idOf;
    SearchTextOf m_searchText;
};
