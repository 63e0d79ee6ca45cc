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
// yet, or nothing matches the search. A subclass fills its model with all its records and opens
// a row; the table searches them (TableRole::SearchText). "New" only asks, through
// newRequested().
class RecordListPage : public PageFrame {
    Q_OBJECT
public:
    struct Texts {
        QString title;              // also the table's accessible name
        QString newLabel;           // "New Customer"
        QString searchPlaceholder;
        QString emptyTitle;         // while there are no records at all
        QString noMatchTitle = QStringLiteral("No matches");
        QString loadingTitle = QStringLiteral("Loading…"); // while the stored records are read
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
    // Fills the model again; call when the records change.
    void reload();
    // While the records are still being read, an empty list says so instead of "none".
    void setLoading(bool loading);

    virtual void fill() = 0;
    // `row` is a row of the model.
    virtual void openRow(int row) = 0;

private:
    void search(const QString& query);
    void updateEmptyTitle();

    Texts m_texts;
    bool m_loading = false;
    SearchBox* m_search = nullptr;
    QPushButton* m_new = nullptr;
    SortableTable* m_table = nullptr;
    EmptyState* m_empty = nullptr;
};

// A RecordListPage over a RowTableModel: `rows` gives all the records, `idOf` a record's id,
// `searchText` the text the search looks in, and `open` opens one. It lists them at once;
// reload() again when the records change, which touches only the rows that changed.
template <typename Row>
class RowListPage : public RecordListPage {
public:
    using Rows = std::function<QList<Row>()>;
    using Open = std::function<void(const Row& row)>;

    RowListPage(const Texts& texts, QList<TableColumn<Row>> columns, Rows rows,
                typename RowTableModel<Row>::IdOf idOf, typename RowTableModel<Row>::SearchTextOf searchText,
                Open open, QWidget* parent)
        : RecordListPage(texts, parent)
        , m_model(new RowTableModel<Row>(std::move(columns), this))
        , m_rows(std::move(rows))
        , m_open(std::move(open))
    {
        m_model->setIdentity(std::move(idOf));
        m_model->setSearchText(std::move(searchText));
        setModel(m_model);
        reload();
    }

    // All the records; the table shows those matching the search.
    RowTableModel<Row>* model() const { return m_model; }

private:
    void fill() final { m_model->setRows(m_rows()); }
    void openRow(int row) final { m_open(m_model->row(row)); }

    RowTableModel<Row>* m_model;
    Rows m_rows;
    Open m_open;
};
