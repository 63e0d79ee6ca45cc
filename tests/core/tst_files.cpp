#include <QtTest>

#include "core/files.h"

using namespace Qt::StringLiterals;

// Stands in for the desktop: records what the save dialog was asked and what was
// opened, and answers the dialog with a fixed choice.
class FakeDesktop {
public:
    explicit FakeDesktop(const QString& tempDir)
    {
        previous = setFilePlatform({
            .askSavePath = [this](const SaveDialogRequest& request) {
                requests << request;
                return answer;
            },
            .openUrl = [this](const QUrl& url) {
                opened << url.toLocalFile();
                return openSucceeds;
            },
            .tempDir = [tempDir] { return tempDir; },
        });
    }
    ~FakeDesktop() { setFilePlatform(previous); }

    std::optional<QString> answer;
    bool openSucceeds = true;
    QList<SaveDialogRequest> requests;
    QStringList opened;

private:
    FilePlatform previous;
};

static QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TestFiles : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;

    QString pathIn(const QString& name) const { return QDir(dir.path()).filePath(name); }

private slots:
    void init() { QVERIFY(dir.isValid()); }

    void saveDialogNameAndFilter_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<std::optional<QString>>("filter");
        QTest::addColumn<QString>("suffix");

        using Opt = std::optional<QString>;
        QTest::newRow("csv") << u"timesheet 2024-05-01.csv"_s << Opt(u"CSV (*.csv)"_s) << u"csv"_s;
        QTest::newRow("last dot, upper case")
            << u"report.final.PDF"_s << Opt(u"PDF (*.pdf)"_s) << u"pdf"_s;
        QTest::newRow("no dot") << u"README"_s << Opt() << QString();
        QTest::newRow("only dot first") << u".profile"_s << Opt() << QString();
        QTest::newRow("ends in dot") << u"draft."_s << Opt() << QString();
        QTest::newRow("path made safe") << u"../x/notes.txt"_s << Opt(u"TXT (*.txt)"_s) << u"txt"_s;
    }

    void saveDialogNameAndFilter()
    {
        QFETCH(QString, fileName);
        QFETCH(std::optional<QString>, filter);
        QFETCH(QString, suffix);
        FakeDesktop desktop(dir.path());

        const FileResult result = QCoro::waitFor(saveFile("x", fileName));

        QVERIFY(result.cancelled());
        QCOMPARE(desktop.requests.size(), 1);
        QCOMPARE(desktop.requests[0].proposedName, safeFileName(fileName));
        QCOMPARE(desktop.requests[0].filter, filter);
        QCOMPARE(desktop.requests[0].defaultSuffix, suffix);
        QVERIFY(desktop.opened.isEmpty());
    }

    void saveWritesReplacesAndOpens_data()
    {
        QTest::addColumn<bool>("openAfterSaving");
        QTest::addColumn<bool>("openSucceeds");
        QTest::addColumn<int>("openedCount");

        QTest::newRow("open after saving") << true << true << 1;
        QTest::newRow("failed open is ignored") << true << false << 1;
        QTest::newRow("save a copy only") << false << true << 0;
    }

    void saveWritesReplacesAndOpens()
    {
        QFETCH(bool, openAfterSaving);
        QFETCH(bool, openSucceeds);
        QFETCH(int, openedCount);
        FakeDesktop desktop(dir.path());
        const QString target = pathIn(u"hours.csv"_s);
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older and longer export");
        old.close();
        desktop.answer = target;
        desktop.openSucceeds = openSucceeds;

        const FileResult result = QCoro::waitFor(
            saveFile("a,b\n1,2\n", u"hours.csv"_s, u"text/csv"_s, openAfterSaving));

        QVERIFY(result.done());
        QCOMPARE(readAll(target), QByteArray("a,b\n1,2\n"));
        QCOMPARE(desktop.opened.size(), openedCount);
        if (openedCount)
            QCOMPARE(desktop.opened[0], target);
    }

    void saveWriteFailureIsReported()
    {
        FakeDesktop desktop(dir.path());
        desktop.answer = pathIn(u"missing-folder/hours.csv"_s);

        const FileResult result = QCoro::waitFor(saveFile("data", u"hours.csv"_s));

        QVERIFY(result.failed());
        QVERIFY(!result.message.isEmpty());
        QVERIFY(desktop.opened.isEmpty());
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");

        QTest::newRow("time stamp and query")
            << u"scan 10:15.pdf?v=2"_s << u"scan 10_15.pdf_v=2"_s;
        QTest::newRow("every unsafe character")
            << u"a\\b/c:d*e?f\"g<h>i|j.txt"_s << u"a_b_c_d_e_f_g_h_i_j.txt"_s;
        QTest::newRow("others kept") << u"Ölwechsel #3 (final)…  .jpg"_s
                                     << u"Ölwechsel #3 (final)…  .jpg"_s;
        QTest::newRow("no way out of the folder") << u"../../etc/passwd"_s << u".._.._etc_passwd"_s;
    }

    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safeFileName(name), safe);
    }

    void openWritesSafeNameInOwnFolder()
    {
        // A temporary directory whose parents do not exist yet.
        FakeDesktop desktop(pathIn(u"tmp/nested"_s));

        const FileResult result = QCoro::waitFor(openFile("%PDF", u"invoice 10:15?.pdf"_s));

        QVERIFY2(result.done(), qPrintable(result.message));
        const QString expected = pathIn(u"tmp/nested/Tavrel Shop Manager/invoice 10_15_.pdf"_s);
        QCOMPARE(desktop.opened, QStringList{expected});
        QCOMPARE(readAll(expected), QByteArray("%PDF"));
    }

    void openSameNameTwiceShowsSecond()
    {
        FakeDesktop desktop(dir.path());

        QVERIFY(QCoro::waitFor(openFile("first, the longer one", u"photo.jpg"_s)).done());
        QVERIFY(QCoro::waitFor(openFile("second", u"photo.jpg"_s)).done());

        QCOMPARE(desktop.opened.size(), 2);
        QCOMPARE(desktop.opened[0], desktop.opened[1]);
        QCOMPARE(readAll(desktop.opened[1]), QByteArray("second"));
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("openSucceeds");

        QTest::newRow("no program opens it") << u"data.xyz"_s << false;
        QTest::newRow("name is not a file") << u".."_s << true;
    }

    void openFailures()
    {
        QFETCH(QString, name);
        QFETCH(bool, openSucceeds);
        FakeDesktop desktop(dir.path());
        desktop.openSucceeds = openSucceeds;

        const FileResult result = QCoro::waitFor(openFile("bytes", name));

        QVERIFY(result.failed());
        QVERIFY(result.message.contains(name));
    }

    void openExternal_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("handedOn");

        QTest::newRow("https") << u"https://charm.li/Ford/2004/"_s << true;
        QTest::newRow("http with spaces around") << u"  http://parts.example/a?b=1 "_s << true;
        QTest::newRow("local file") << u"file:///usr/bin/xterm"_s << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false;
        QTest::newRow("no scheme") << u"charm.li"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void openExternal()
    {
        QFETCH(QString, address);
        QFETCH(bool, handedOn);
        QList<QUrl> opened;
        const FilePlatform previous = setFilePlatform(
            {.askSavePath = {}, .openUrl = [&](const QUrl& url) { opened << url; return true; },
             .tempDir = {}});

        const FileResult result = ::openExternal(address);
        setFilePlatform(previous);

        QCOMPARE(result.done(), handedOn);
        QCOMPARE(opened.size(), handedOn ? 1 : 0);
        if (handedOn)
            QCOMPARE(opened[0], QUrl(address.trimmed()));
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
