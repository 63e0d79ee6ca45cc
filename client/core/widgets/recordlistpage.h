#pragma once

#include "core/widgets/pageframe.h"
#include "core/widgets/rowtablemodel.h"

#include <QIcon>

#include <functional>

class EmptyState;
class QAbstractItemModel;
class QPushButton;
class SearchBox;
class SortableTable;

// A list screen: title, a search box and a "New" button in the header, and a sortable table
// inset like every other list. While the table has no rows an empty state says why: nothing
// yet, or nothing matches the search. A subclass fills its model for a query and opens a row;
// "New" only asks, through newRequested().
class RecordListPage : public PageFrame {
    Q_OBJECT
public:
    struct Texts {
        QString title;              // also the table's accessible name
        QString newLabel;           // "New Customer"
        QString searchPlaceholder;
        QString emptyTitle;         // while there are no records at all
        QString noMatchTitle = QStringLiteral("No matches");
        QIcon emptyIcon;
        int searchWidth = 0;        // 0: the search box's own width
    };

    explicit RecordListPage(const Texts& texts, QWidget* parent = nullptr);

    SearchBox* searchBox() const { return m_search; }
    SortableTable* table() const { return m_table; }
    EmptyState* emptyState() const { return m_empty; }
    QPushButton* newButton() const { return m_new; }

signals:
    void newRequested();

protected:
    // Shows the model, sorted on `sortColumn`; call once from the subclass's constructor.
    void setModel(QAbstractItemModel* model, int sortColumn = 0);
    // Fills the model again for the current search; call when the records change.
    void reload();

    virtual void fill(const QString& query) = 0;
    // `row` is a row of the model.
    virtual void openRow(int row) = 0;

private:
    Texts m_texts;
    SearchBox* m_search = nullptr;
    QPushButton* m_new = nullptr;
    SortableTable* m_table = nullptr;
    EmptyState* m_empty = nullptr;
};

// A RecordListPage over a RowTableModel: `rows` gives the records matching a query and `open`
// opens one. It lists them at once; reload() again when the records change.
template <typename Row>
class RowListPage : public RecordListPage {
public:
    using Rows = std::function<QList<Row>(const QString& query)>;
    using Open = std::function<void(const Row& row)>;

    RowListPage(const Texts& texts, QList<TableColumn<Row>> columns, Rows rows, Open open, QWidget* parent)
        : RecordListPage(texts, parent)
        , m_model(new RowTableModel<Row>(std::move(columns), this))
        , m_rows(std::move(rows))
        , m_open(std::move(open))
    {
        setModel(m_model);
        reload();
    }

    RowTableModel<Row>* model() const { return m_model; }

private:
    void fill(const QString& query) final { m_model->setRows(m_rows(query)); }
    void openRow(int row) final { m_open(m_model->row(row)); }

    RowTableModel<Row>* m_model;
    Rows m_rows;
    Open m_open;
};
