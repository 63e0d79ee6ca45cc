#include "admin/auditlogpage.h"

#include "admin/auditrules.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/icons.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "records/format.h"

namespace {

QVariant textOf(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

QList<TableColumn<AuditEntry>> columns()
{
    using Column = TableColumn<AuditEntry>;
    return {
        Column(QStringLiteral("When"), [](const AuditEntry& e) { return formatDateTime(e.created_at); },
               [](const AuditEntry& e) { return textOf(e.created_at); }),
        Column(QStringLiteral("Who"), [](const AuditEntry& e) { return e.actor_name.value_or(QString()); },
               [](const AuditEntry& e) { return textOf(e.actor_name); }),
        Column(QStringLiteral("Action"), [](const AuditEntry& e) { return e.action.value_or(QString()); },
               [](const AuditEntry& e) { return textOf(e.action); }),
        Column(QStringLiteral("Record"), auditRecordText),
        Column(QStringLiteral("Details"), [](const AuditEntry& e) { return e.summary.value_or(QString()); }, nullptr,
               0, Qt::AlignLeft,
               [](const AuditEntry&, int role) {
                   return role == Qt::ForegroundRole ? QVariant(Theme::textDim) : QVariant();
               }),
    };
}

} // namespace

AuditLogPage::AuditLogPage(AdminServices services, QWidget* parent)
    : PageFrame(Screens::title(Screens::auditLog), parent)
    , m_services(services)
{
    setSubtitle(QStringLiteral("Who changed what, newest first"));
    m_search = new SearchBox;
    m_search->setPlaceholder(QStringLiteral("Person, action, record…"));
    addHeaderAction(m_search);

    m_model = new RowTableModel<AuditEntry>(columns(), this);
    m_model->setIdentity([](const AuditEntry& e) { return e.id; });
    m_model->setSearchText(auditSearchText);

    m_table = new SortableTable;
    m_table->setAccessibleName(Screens::title(Screens::auditLog));
    m_table->setSourceModel(m_model);
    m_table->setSort(WhenColumn, Qt::DescendingOrder);
    // The details take most of the free width; the time keeps its own.
    m_table->setColumnSizing(WhenColumn, 170, 0);
    m_table->setColumnSizing(WhoColumn, 130, 1);
    m_table->setColumnSizing(ActionColumn, 110, 1);
    m_table->setColumnSizing(RecordColumn, 140, 1);
    m_table->setColumnSizing(DetailsColumn, 220, 3);

    m_empty = new EmptyState;
    m_empty->setIcon(lineIcon(Screens::auditLog, Theme::textDim, 48));
    m_table->setEmptyContent(m_empty);
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(m_table);

    // A search that hides every entry says the same as an empty log.
    connect(m_search, &QLineEdit::textChanged, m_table->proxy(), &TableSortProxy::setSearch);
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & StateField::AuditLog)
            reload();
        if (fields & StateField::ListsLoading)
            updateEmptyTitle();
    });
    updateEmptyTitle();
    reload();
}

void AuditLogPage::reload()
{
    const RecordList<AuditEntry>& entries = m_services.state.state().auditLog;
    m_model->setRows(QList<AuditEntry>(entries.begin(), entries.end()));
}

void AuditLogPage::updateEmptyTitle()
{
    // The cached entries may still be on their way from disk; "nothing" would be untrue then.
    m_empty->setTitle(m_services.state.state().listsLoading ? QStringLiteral("Loading…")
                                                            : QStringLiteral("Nothing logged yet"));
}
