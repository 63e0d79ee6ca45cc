// A process killed (SIGKILL) while it writes its cache and outbox: the store opens again, the
// cache is one whole snapshot no older than the last one reported stored, and every save that
// returned is still queued.

#include "cachecrash.h"

#include "core/kvstore.h"
#include "core/localstorecache.h"
#include "core/outboxjournal.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

struct Killed
{
    int stored = -1; // the newest generation reported stored
    QStringList saved;
};

// A line cut off by the kill says nothing.
QList<QByteArray> wholeLines(const QByteArray& output)
{
    return output.left(output.lastIndexOf('\n') + 1).split('\n');
}

// Kills the victim at a random moment after it has reported a generation newer than `after`
// stored, however slowly the machine lets it start.
Killed runAndKill(const QString& folder, const QString& mode, int after, int extraMs)
{
    QProcess victim;
    victim.start(QStringLiteral(TAVREL_CACHECRASHER_BIN), {folder, mode});
    Killed killed;
    if (!victim.waitForStarted())
        return killed;
    QByteArray output;
    auto read = [&] {
        output += victim.readAllStandardOutput();
        for (const QByteArray& line : wholeLines(output)) {
            if (line.startsWith("stored "))
                killed.stored = std::max(killed.stored, line.mid(7).toInt());
        }
    };
    QDeadlineTimer deadline(60000);
    while (killed.stored <= after && victim.state() == QProcess::Running && !deadline.hasExpired()) {
        victim.waitForReadyRead(100);
        read();
    }
    QTest::qWait(extraMs);
    ::kill(pid_t(victim.processId()), SIGKILL);
    victim.waitForFinished(10000);
    read();
    killed.stored = -1;
    for (const QByteArray& line : wholeLines(output)) {
        if (line.startsWith("stored "))
            killed.stored = line.mid(7).toInt();
        else if (line.startsWith("saved "))
            killed.saved << QString::fromUtf8(line.mid(6));
    }
    return killed;
}

} // namespace

class TestCacheCrash : public QObject
{
    Q_OBJECT
private slots:
    void killedWhileWritingLosesNothingAcknowledged()
    {
        QTemporaryDir dir;
        int lastStored = 0;
        QStringList saved;
        for (int round = 0; round < 6; ++round) {
            // Every other run starts knowing the tables (incremental writes), the others replace them.
            const QString mode = round % 2 ? QStringLiteral("adopt") : QStringLiteral("replace");
            const Killed killed = runAndKill(dir.path(), mode, lastStored, QRandomGenerator::global()->bounded(900));
            QVERIFY2(killed.stored > lastStored, "the victim did not get to store a generation");
            lastStored = killed.stored;
            saved << killed.saved;

            KeyValueStore store(dir.path());
            bool intact = false;
            QVERIFY(store.readTransaction([&intact](QSqlDatabase& db) {
                QSqlQuery check(db);
                intact = check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next()
                    && check.value(0).toString() == QLatin1String("ok");
                return true;
            }));
            QVERIFY(intact);

            const std::optional<StoredCache> cache = readStoredCache(store);
            QVERIFY(cache);
            const AppState& s = cache->state;
            const int g = cachecrash::generationOf(s);
            QVERIFY2(g >= killed.stored, qPrintable(QStringLiteral("generation %1 stored, %2 reported").arg(g).arg(killed.stored)));

            // One whole generation: every marked record as that generation left it.
            int marked = 0;
            for (const Customer& c : s.customers) {
                if (c.id > cachecrash::kCustomerBase && c.id <= cachecrash::kCustomerBase + cachecrash::kMarkedCustomers) {
                    ++marked;
                    QCOMPARE(c.phone, cachecrash::phoneOf(g));
                }
            }
            QCOMPARE(marked, cachecrash::kMarkedCustomers);
            QList<qint64> orders;
            for (const WorkOrder& o : s.workOrders) {
                if (cachecrash::isMarkedOrder(o.id))
                    orders << o.id;
            }
            QList<qint64> expected;
            for (int k = g; k > std::max(0, g - cachecrash::kWindow); --k)
                expected << cachecrash::kOrderBase + k;
            QCOMPARE(orders, expected);

            QSet<QString> queued;
            for (const OutboxEntry& e : loadOutbox(store).pending)
                queued.insert(e.body.value(QStringLiteral("last_name")).toString());
            for (const QString& name : std::as_const(saved))
                QVERIFY2(queued.contains(name), qPrintable(name + " is missing after the crash"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCacheCrash)
#include "tst_cachecrash.moc"
