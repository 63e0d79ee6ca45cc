// Times the client's UI-thread work over ten years of a busy shop's records.
// Run it from a Release or RelWithDebInfo build: build/bench/tavrel-bench

#include "benchdata.h"
#include "benchsteps.h"
#include "benchtimer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QElapsedTimer timer;
    timer.start();
    const ShopSize size;
    const ShopData data = generateShop(size);
    std::fprintf(stderr, "generated %lld work orders, %lld customers, %lld vehicles, %lld employees, "
                         "%lld parts, %lld jobs in %lld ms\n",
                 qlonglong(data.workOrders.size()), qlonglong(data.customers.size()), qlonglong(data.vehicles.size()),
                 qlonglong(data.employees.size()), qlonglong(data.inventory.size()), qlonglong(data.jobs.size()),
                 qlonglong(timer.elapsed()));

    // Groups named on the command line run alone (refresh, cache, sync, lists), for profiling.
    const QStringList wanted = app.arguments().mid(1);
    const auto runs = [&wanted](const char* group) { return wanted.isEmpty() || wanted.contains(QLatin1String(group)); };
    BenchTable table;
    if (runs("refresh"))
        runRefreshSteps(table, data);
    if (runs("cache"))
        runCacheSteps(table, data);
    if (runs("sync"))
        runSyncSteps(table, data);
    if (runs("lists"))
        runListSteps(table, data);

    std::printf("Tavrel client bench: %lld work orders, %lld customers, %lld vehicles, %lld employees, "
                "%lld parts, %lld jobs; median of %d runs; %d logical cores\n\n",
                qlonglong(data.workOrders.size()), qlonglong(data.customers.size()), qlonglong(data.vehicles.size()),
                qlonglong(data.employees.size()), qlonglong(data.inventory.size()), qlonglong(data.jobs.size()),
                BenchTable::kRuns, QThread::idealThreadCount());
    std::fflush(stdout);
    table.print();
    return 0;
}
