#include "records/recordlist.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace {

// Notes the thread that frees it.
struct Probe
{
    qint64 id = 0;
    QString text{};
    static inline std::atomic<QThread*> freedOn{nullptr};
    static inline std::atomic<int> freed{0};

    Probe() = default;
    Probe(qint64 i, QString t) : id(i), text(std::move(t)) {}
    Probe(const Probe&) = default;
    Probe& operator=(const Probe&) = default;
    ~Probe()
    {
        if (id == 0)
            return;
        freedOn = QThread::currentThread();
        ++freed;
    }
    bool operator==(const Probe& o) const { return id == o.id && text == o.text; }
};

} // namespace

class TestRecordList : public QObject
{
    Q_OBJECT
private slots:
    // Changing one record replaces that element only; every other stays the same object, so
    // comparing the lists compares one record.
    void anEditLeavesTheOtherElementsShared()
    {
        const RecordList<Probe> before{Probe{1, "a"}, Probe{2, "b"}, Probe{3, "c"}};
        RecordList<Probe> after = before;
        after.edit(1, [](Probe& p) { p.text = QStringLiteral("B"); });

        QCOMPARE(before.at(1).text, QStringLiteral("b"));
        QCOMPARE(after.at(1).text, QStringLiteral("B"));
        QVERIFY(after.sameElement(0, before, 0));
        QVERIFY(!after.sameElement(1, before, 1));
        QVERIFY(after.sameElement(2, before, 2));
        QVERIFY(!after.isSharedWith(before));
        QVERIFY(after != before);

        // Equal records in new storage are equal lists; a predicate edit touches what it matches.
        RecordList<Probe> copy(before.toList());
        QVERIFY(copy == before && !copy.sameElement(0, before, 0));
        copy.editIf([](const Probe& p) { return p.id > 1; }, [](Probe& p) { p.text += QLatin1Char('!'); });
        QCOMPARE(copy.at(0).text, QStringLiteral("a"));
        QCOMPARE(copy.at(2).text, QStringLiteral("c!"));
    }

    void sortingKeepsEqualOnesInOrderAndASortedListShared()
    {
        const RecordList<Probe> sorted{Probe{1, "x"}, Probe{2, "y"}};
        RecordList<Probe> same = sorted;
        same.stableSort([](const Probe& a, const Probe& b) { return a.id < b.id; });
        QVERIFY(same.isSharedWith(sorted));

        RecordList<Probe> list{Probe{3, "first"}, Probe{1, "a"}, Probe{3, "second"}};
        list.stableSort([](const Probe& a, const Probe& b) { return a.id < b.id; });
        QCOMPARE(list.at(0).id, 1);
        QCOMPARE(list.at(1).text, QStringLiteral("first"));
        QCOMPARE(list.at(2).text, QStringLiteral("second"));
    }

    // The last holder letting go on the application's thread frees the records on a worker;
    // a list dropped on a worker frees them there and then.
    void recordsDroppedOnTheUiThreadAreFreedOnAWorker()
    {
        QThreadPool::globalInstance()->waitForDone(); // the records of the tests before are gone
        {
            RecordList<Probe> list;
            for (int i = 1; i <= 1000; ++i)
                list.append(Probe{i, QStringLiteral("record %1").arg(i)});
            Probe::freed = 0; // the temporaries are gone
            Probe::freedOn = nullptr;
        }
        QTRY_COMPARE(Probe::freed.load(), 1000);
        QVERIFY(Probe::freedOn.load() != QThread::currentThread());

        QThread* worker = nullptr;
        int freedAtOnce = 0;
        QSemaphore done;
        auto* list = new RecordList<Probe>{Probe{1, "w"}};
        Probe::freed = 0;
        QThreadPool::globalInstance()->start([&] {
            worker = QThread::currentThread();
            delete list;
            freedAtOnce = Probe::freed.load(); // not queued
            done.release();
        });
        done.acquire();
        QCOMPARE(freedAtOnce, 1);
        QCOMPARE(Probe::freedOn.load(), worker);
    }
};

QTEST_GUILESS_MAIN(TestRecordList)
#include "tst_recordlist.moc"
