#include "benchclient.h"
#include "benchdata.h"
#include "benchsteps.h"
#include "benchtimer.h"

#include "core/navigation.h"
#include "core/statestore.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "customers/customerrules.h"
#include "customers/customerservices.h"
#include "customers/customerspage.h"
#include "workorders/dashboardfigures.h"
#include "workorders/workorderlist.h"
#include "workorders/workorderlistmodel.h"
#include "workorders/workorderlistrow.h"

#include <QApplication>

namespace {

void settle()
{
    QCoreApplication::processEvents();
}

// Typing the last character of `text` into the box (the rest is already there), and the
// table showing the result; then what it is held to: a bare case-insensitive substring scan of
// the same row texts, with no model or view, and the ratio of the two.
void keystrokeStep(BenchTable& table, const QString& name, SearchBox* box, const QString& text,
                   const std::function<int()>& shownRows, const QStringList& texts)
{
    const double keystroke = table.step(name, 0, [&] {
        box->setText(text);
        settle();
    }, [&] {
        box->setText(text.chopped(1));
        settle();
    });
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype found = 0;
    const double scan = table.step(QStringLiteral("   bare substring scan of the same texts"), texts.size(), [&] {
        found = 0;
        for (const QString& haystack : texts) {
            bool all = true;
            for (const QString& word : words)
                all = all && haystack.contains(word, Qt::CaseInsensitive);
            found += all;
        }
    });
    const int shown = shownRows();
    table.note(QStringLiteral("   rows shown after \"%1\" (scan found)").arg(text),
               QStringLiteral("%1 (%2)").arg(shown).arg(found));
    table.note(QStringLiteral("   keystroke / bare scan"), QStringLiteral("%1x").arg(keystroke / scan, 0, 'f', 2));
}

// Waits for a model's first rows, made on a worker for long lists.
void waitForRows(const WorkOrderListModel& model)
{
    while (model.loading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

void runListSteps(BenchTable& table, const ShopData& data)
{
    table.section(QStringLiteral("4. Lists: work orders, customers, sorting"));
    BenchClient client(fullState(data));
    StateStore& store = client.store();
    const AppState& state = store.state();

    table.step(QStringLiteral("workOrderListRows (row builder)"), state.workOrders.size(),
               [&] { require(workOrderListRows(state).size() == state.workOrders.size(), "all rows built"); });
    table.step(QStringLiteral("WorkOrderListModel, tab All (rows made on a worker; wall time)"), state.workOrders.size(),
               [&] {
                   WorkOrderListModel model(store, WorkOrderTab::All);
                   waitForRows(model);
               });
    table.step(QStringLiteral("dashboardFigures"), state.workOrders.size(),
               [&] { dashboardFigures(state, QDate(2025, 1, 2)); });

    std::unique_ptr<WorkOrderListPage> page;
    const auto openPage = [&] {
        page = std::make_unique<WorkOrderListPage>(store, client.navigation());
        page->resize(1400, 900);
        page->show();
        settle();
        waitForRows(*page->model());
        settle();
    };
    table.step(QStringLiteral("WorkOrderListPage opened to its rows painted (tab Open; wall time)"),
               state.workOrders.size(), openPage, [&] { page.reset(); });
    page.reset();
    table.stall(QStringLiteral("WorkOrderListPage opened to its rows painted, UI thread's longest stall"),
                state.workOrders.size(), [&] {
                    page.reset();
                    openPage();
                });
    table.step(QStringLiteral("switch to tab All (filter, sort by date, paint)"), state.workOrders.size(), [&] {
        page->selectTab(WorkOrderTab::All);
        settle();
    }, [&] {
        page->selectTab(WorkOrderTab::Open);
        settle();
    });

    const QList<WorkOrderListRow> rows = workOrderListRows(state);
    QStringList rowTexts;
    for (const WorkOrderListRow& row : rows)
        rowTexts.append(row.searchText());
    const auto shown = [&page] { return page->table()->proxy()->rowCount(); };
    SearchBox* box = page->searchBox();
    keystrokeStep(table, QStringLiteral("WO search keystroke \"f\" (tab All)"), box, QStringLiteral("f"), shown, rowTexts);
    keystrokeStep(table, QStringLiteral("WO search keystroke \"ford\" (tab All)"), box, QStringLiteral("ford"), shown,
                  rowTexts);
    keystrokeStep(table, QStringLiteral("WO search keystroke \"smith\" (tab All)"), box, QStringLiteral("smith"), shown,
                  rowTexts);
    keystrokeStep(table, QStringLiteral("WO search keystroke \"4123\" (RO number, tab All)"), box, QStringLiteral("4123"),
                  shown, rowTexts);
    keystrokeStep(table, QStringLiteral("WO search keystroke \"brake pe\" (two words, tab All)"), box,
                  QStringLiteral("brake pe"), shown, rowTexts);
    table.step(QStringLiteral("WO search cleared (all 40,000 back, sorted, painted)"), state.workOrders.size(), [&] {
        box->setText(QString());
        settle();
    }, [&] {
        box->setText(QStringLiteral("ford"));
        settle();
    });
    std::unique_ptr<WorkOrderListModel> bare;
    std::unique_ptr<TableSortProxy> proxy;
    table.step(QStringLiteral("anatomy: TableSortProxy sort by Date, no view"), rows.size(),
               [&] { proxy->sort(WorkOrderListModel::Date, Qt::DescendingOrder); },
               [&] {
                   proxy = std::make_unique<TableSortProxy>();
                   bare = std::make_unique<WorkOrderListModel>(store, WorkOrderTab::All);
                   waitForRows(*bare);
                   proxy->setSourceModel(bare.get());
               });
    table.step(QStringLiteral("anatomy: TableSortProxy sort by Total, no view"), rows.size(),
               [&] { proxy->sort(WorkOrderListModel::Total, Qt::DescendingOrder); },
               [&] {
                   proxy = std::make_unique<TableSortProxy>();
                   bare = std::make_unique<WorkOrderListModel>(store, WorkOrderTab::All);
                   waitForRows(*bare);
                   proxy->setSourceModel(bare.get());
               });
    table.step(QStringLiteral("anatomy: TableSortProxy re-sort Total to Date, no view"), rows.size(),
               [&] { proxy->sort(WorkOrderListModel::Date, Qt::DescendingOrder); },
               [&] { proxy->sort(WorkOrderListModel::Total, Qt::DescendingOrder); });
    proxy.reset();
    SortableTable hiddenTable;
    hiddenTable.setSourceModel(bare.get());
    table.step(QStringLiteral("anatomy: SortableTable re-sort Total to Date, never shown"), rows.size(),
               [&] { hiddenTable.setSort(WorkOrderListModel::Date, Qt::DescendingOrder); },
               [&] { hiddenTable.setSort(WorkOrderListModel::Total, Qt::DescendingOrder); });
    hiddenTable.setSourceModel(nullptr);
    table.step(QStringLiteral("anatomy: rows rebuilt and compared (refresh, nothing changed)"), rows.size(),
               [&] { require(workOrderListRows(state) == rows, "same rows"); });
    {
        AppState changed = state;
        changed.workOrders.edit(5, [](WorkOrder& o) { o.complaint = QStringLiteral("Changed by the bench"); });
        const WorkOrderListSources before{state.workOrders, state.vehicles, state.customers};
        table.step(QStringLiteral("anatomy: rows updated from the last ones (one order changed)"), rows.size(), [&] {
            require(workOrderListRows(changed, before, rows).at(5).complaint == changed.workOrders[5].complaint,
                    "changed row rebuilt");
        });
    }

    // The search alone, on a proxy that no view shows: the texts were read at the first search.
    table.step(QStringLiteral("anatomy: TableSortProxy::setSearch \"f\" alone (no view)"), state.workOrders.size(),
               [&] { proxy->setSearch(QStringLiteral("f")); },
               [&] {
                   if (!proxy) {
                       proxy = std::make_unique<TableSortProxy>();
                       bare = std::make_unique<WorkOrderListModel>(store, WorkOrderTab::All);
                       waitForRows(*bare);
                       proxy->setSourceModel(bare.get());
                       proxy->sort(WorkOrderListModel::Date, Qt::DescendingOrder);
                   }
                   proxy->setSearch(QStringLiteral("x"));
               });
    proxy.reset();
    bare.reset();

    SortableTable* sortable = page->table();
    const QList<std::pair<int, QString>> columns = {
        {WorkOrderListModel::Number, QStringLiteral("RO #")},   {WorkOrderListModel::Date, QStringLiteral("Date")},
        {WorkOrderListModel::Vehicle, QStringLiteral("Vehicle")}, {WorkOrderListModel::Customer, QStringLiteral("Customer")},
        {WorkOrderListModel::Technician, QStringLiteral("Technician")}, {WorkOrderListModel::Total, QStringLiteral("Total")},
        {WorkOrderListModel::Status, QStringLiteral("Status")}};
    for (const auto& [column, label] : columns) {
        table.step(QStringLiteral("sort 40,000 rows by %1 (SortableTable proxy + paint)").arg(label), state.workOrders.size(), [&] {
            sortable->setSort(column, Qt::AscendingOrder);
            settle();
        }, [&] {
            sortable->setSort(WorkOrderListModel::Total, Qt::DescendingOrder);
            settle();
        });
    }
    sortable->setSort(WorkOrderListModel::Date, Qt::DescendingOrder);
    settle();

    // A refresh brings the same records back (the usual case), or one changed record.
    const RecordList<WorkOrder> sameOrders = fullState(data).workOrders;
    table.step(QStringLiteral("refresh update, nothing changed, list page alive"), sameOrders.size(), [&] {
        StatePatch p;
        p.workOrders = sameOrders;
        store.update(p);
        settle();
    });
    int round = 0;
    table.step(QStringLiteral("refresh update, one order changed, list page alive"), sameOrders.size(), [&] {
        RecordList<WorkOrder> changed = sameOrders;
        changed.edit(5, [&](WorkOrder& o) { o.status = round % 2 ? QStringLiteral("open") : QStringLiteral("completed"); });
        ++round;
        StatePatch p;
        p.workOrders = changed;
        store.update(p);
        settle();
    });
    WorkOrder added = sameOrders.first();
    added.id = -900000;
    added.order_number.reset();
    table.step(QStringLiteral("update with one new order, list page alive"), sameOrders.size(), [&] {
        RecordList<WorkOrder> more = sameOrders;
        more.prepend(added);
        StatePatch p;
        p.workOrders = more;
        store.update(p);
        settle();
    }, [&] {
        StatePatch p;
        p.workOrders = sameOrders;
        store.update(p);
        settle();
    });
    page.reset();

    table.step(QStringLiteral("customerRows (no search)"), state.customers.size(),
               [&] { require(customerRows(state, QString()).size() == state.customers.size(), "all customers"); });
    const CustomerServices services{store, client.api(), client.navigation(), client.outbox()};
    std::unique_ptr<CustomersPage> customers;
    table.step(QStringLiteral("CustomersPage built, shown, painted"), state.customers.size(), [&] {
        customers = std::make_unique<CustomersPage>(services);
        customers->resize(1400, 900);
        customers->show();
        settle();
    }, [&] { customers.reset(); });
    const auto customersShown = [&customers] { return customers->table()->proxy()->rowCount(); };
    QStringList customerTexts;
    for (const Customer& customer : state.customers)
        customerTexts.append(customerSearchText(customer));
    keystrokeStep(table, QStringLiteral("customer search keystroke \"s\""), customers->searchBox(), QStringLiteral("s"),
                  customersShown, customerTexts);
    keystrokeStep(table, QStringLiteral("customer search keystroke \"smith\""), customers->searchBox(),
                  QStringLiteral("smith"), customersShown, customerTexts);
    keystrokeStep(table, QStringLiteral("customer search keystroke \"512\" (phone)"), customers->searchBox(),
                  QStringLiteral("512"), customersShown, customerTexts);
    table.step(QStringLiteral("customer search cleared (all back, sorted, painted)"), state.customers.size(), [&] {
        customers->searchBox()->setText(QString());
        settle();
    }, [&] {
        customers->searchBox()->setText(QStringLiteral("smith"));
        settle();
    });
}
