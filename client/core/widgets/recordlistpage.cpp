#include "core/widgets/recordlistpage.h"

#include "core/widgets/emptystate.h"
#include "core/widgets/icons.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"

#include <QPushButton>

RecordListPage::RecordListPage(const Texts& texts, QWidget* parent)
    : PageFrame(texts.title, parent)
    , m_texts(texts)
{
    m_search = new SearchBox;
    m_search->setPlaceholder(texts.searchPlaceholder);
    if (texts.searchWidth > 0)
        m_search->setFixedWidth(texts.searchWidth);
    addHeaderAction(m_search);
    m_new = new QPushButton(lineIcon(QStringLiteral("add"), Qt::white), texts.newLabel);
    m_new->setAccessibleName(texts.newLabel);
    m_new->setProperty("variant", "primary");
    addHeaderAction(m_new);

    m_table = new SortableTable;
    m_table->setAccessibleName(texts.title);
    m_empty = new EmptyState;
    m_empty->setIcon(texts.emptyIcon);
    m_empty->setTitle(texts.emptyTitle);
    m_table->setEmptyContent(m_empty);
    // The same insets as the work-order list, so every list sits alike.
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(m_table);

    connect(m_search, &QLineEdit::textChanged, this, &RecordListPage::search);
    connect(m_new, &QPushButton::clicked, this, &RecordListPage::newRequested);
    connect(m_table, &SortableTable::openRequested, this, [this](int row) {
        if (row >= 0 && m_table->sourceModel() && row < m_table->sourceModel()->rowCount())
            openRow(row);
    });
}

void RecordListPage::setModel(QAbstractItemModel* model, int sortColumn)
{
    m_table->setSourceModel(model);
    m_table->setSort(sortColumn, Qt::AscendingOrder);
    // The record's name takes most of the free width, other texts share the rest, and figures
    // (right-aligned) keep their width; below the minimums the table scrolls.
    for (int column = 0; column < model->columnCount(); ++column) {
        const int width = model->headerData(column, Qt::Horizontal, TableRole::Width).toInt();
        const auto align = Qt::Alignment(model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        const bool figure = align & Qt::AlignRight;
        const int minimum = width > 0 ? (figure ? width : width * 3 / 4) : 100;
        m_table->setColumnSizing(column, minimum, figure ? 0 : column == 0 ? 2 : 1);
    }
}

void RecordListPage::reload()
{
    fill();
}

void RecordListPage::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    updateEmptyTitle();
}

void RecordListPage::updateEmptyTitle()
{
    m_empty->setTitle(m_loading                    ? m_texts.loadingTitle
                      : m_search->text().isEmpty() ? m_texts.emptyTitle
                                                   : m_texts.noMatchTitle);
}

void RecordListPage::search(const QString& query)
{
    updateEmptyTitle();
    m_table->proxy()->setSearch(query);
}
