/*
 * Measures how much memory the client takes once it has started on a large stored cache.
 * runMemorySteps writes the shop's records into a client folder and then starts this same program
 * twice through measureChild, once without a folder and once with it. Each child goes through
 * runMemoryChild, which loads the state, opens the two list pages and prints its own resident and
 * peak sizes. The two sides share only the folder on disk and one line of standard output, so the
 * store must be flushed before a child starts.
 */
#include "benchclient.h"
#include "benchdata.h"
#include "benchsteps.h"
#include "benchtimer.h"

#include "core/cachesnapshot.h"
#include "core/localstore.h"
#include "core/localstorecache.h"
#include "core/navigation.h"
#include "core/startup.h"
#include "core/statestore.h"
#include "customers/customerservices.h"
#include "customers/customerspage.h"
#include "sync/cachewriter.h"
#include "workorders/workorderlist.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>

namespace {

// VmRSS and VmHWM of this process, in kB.
std::pair<qint64, qint64> residentKb()
{
    // If the file cannot be opened, both figures stay 0. It is read whole because files under
    // /proc report a size of zero.
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = 0;
    qint64 peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            // Collapses the tab and the padding, so "VmRSS:\t  123456 kB" becomes the parts
            // "VmRSS:", "123456" and "kB".
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmRSS:")
                rss = parts[1].toLongLong();
            else if (parts.size() >= 2 && parts[0] == "VmHWM:")
                peak = parts[1].toLongLong();
        }
    }
    return {rss, peak};
}

struct Measured
{
    qint64 rssKb = 0;
    qint64 peakKb = 0;
};

// Measures in a fresh process, since this one already holds the generated records and its
// high-water mark cannot stand for a client's. An empty folder asks for a client with no records.
Measured measureChild(const QString& folder)
{
    QProcess child;
    // Lets the child's messages through to the terminal and keeps standard output for the two
    // figures.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-child"), folder});
    require(child.waitForFinished(10 * 60 * 1000) && child.exitCode() == 0, "the measuring process ends well");
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    require(figures.size() == 2, "the measuring process prints two figures");
    return {figures[0].toLongLong(), figures[1].toLongLong()};
}

double mb(qint64 kb)
{
    return double(kb) / 1024.0;
}

} // namespace

// The child's half of measureChild: whatever is alive when residentKb() runs is what gets counted,
// so the store and both pages are held until the end.
int runMemoryChild(const QString& folder)
{
    // As the application starts: the session and small values first, the lists read on a worker
    // and handed over; then the two long lists a counter PC keeps open.
    BenchClient client(AppState{}, folder);
    StateStore& store = client.store();
    const AppState session = QCoro::waitFor(loadSessionState(client.local(), client.vault(), true));
    StatePatch start = storedCachePatch(store.state(), session);
    start.user = session.user;
    start.pending = session.pending;
    store.update(start);
    if (!folder.isEmpty()) {
        bool ready = false;
        StoredCacheLoad load(client.local().keyValueStore(), [&](std::optional<StoredCache> stored) {
            require(stored.has_value(), "the stored cache reads");
            store.update(storedCachePatch(store.state(), stored->state));
            ready = true;
        });
        load.start();
        // Sleeps until an event arrives, then tests the flag again, so events unrelated to the
        // load only cost another round.
        while (!ready)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        require(store.state().workOrders.size() > 0, "the work orders are in");
    }
    auto orders = std::make_unique<WorkOrderListPage>(store, client.navigation());
    orders->resize(1280, 800);
    orders->show();
    const CustomerServices services{store, client.api(), client.navigation(), client.outbox()};
    auto customers = std::make_unique<CustomersPage>(services);
    customers->resize(1280, 800);
    customers->show();
    // Several rounds, because handling the show and layout events can post further ones, and the
    // pages should be laid out and painted before the reading.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const auto [rss, peak] = residentKb();
    std::printf("%lld %lld\n", qlonglong(rss), qlonglong(peak));
    std::fflush(stdout);
    return 0;
}

void runMemorySteps(BaselineTable& table, const ShopData& data)
{
    std::fprintf(stderr, "memory: writing the store\n");
    std::unique_ptr<BenchClient> client = std::make_unique<BenchClient>(fullState(data));
    const AppState& state = client->store().state();
    client->cache().requestWrite();
    // The child opens this folder as soon as it starts, so the write is forced out here.
    client->cache().flush();
    client->local().saveRecord(kSessionKey, QJsonObject{{QStringLiteral("token"), QJsonValue()},
                                                        {QStringLiteral("user"), state.user->toJson()}});
    // Whole kB, the unit of the Vm figures, so the ratios below compare like with like.
    const qint64 jsonKb = QJsonDocument(cacheJson(state)).toJson(QJsonDocument::Compact).size() / 1024;
    const QString folder = client->folder();

    std::fprintf(stderr, "memory: measuring a client with no records, then one with the shop\n");
    const Measured empty = measureChild(QString());
    const Measured full = measureChild(folder);

    table.section(QStringLiteral("M. Client memory: start-up with the ten-year cache, work-order and customer lists open"));
    table.note(QStringLiteral("the cache's records as JSON (MB)"), QString::number(mb(jsonKb), 'f', 1));
    table.note(QStringLiteral("a client with no records: resident (MB)"), QString::number(mb(empty.rssKb), 'f', 1));
    // With 40960 kB of JSON (40 MB) the goal allows up to 122880 kB resident (120 MB).
    table.figure(QStringLiteral("client resident MB (base: the cache's JSON)"), mb(full.rssKb), mb(jsonKb),
                 QStringLiteral("ratio <= 3"), double(full.rssKb) <= 3.0 * double(jsonKb));
    table.figure(QStringLiteral("client peak MB (base: the cache's JSON)"), mb(full.peakKb), mb(jsonKb));
    table.figure(QStringLiteral("client resident MB over a client with no records (base: the JSON)"),
                 mb(full.rssKb - empty.rssKb), mb(jsonKb));
}
