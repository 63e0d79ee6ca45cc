#include <QtTest>

#include "core/defaults.h"
#include "core/files.h"
#include "core/manual.h"

using namespace Qt::StringLiterals;

class TestManual : public QObject {
    Q_OBJECT

private slots:
    void makeList()
    {
        QCOMPARE(manualSiteMakes().size(), 69);
        QCOMPARE(manualSiteMakes().constFirst(), QStringLiteral("Acura"));
        QCOMPARE(manualSiteMakes().constLast(), QStringLiteral("ZAP"));
    }

    void address_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<std::optional<QString>>("make");
        QTest::addColumn<std::optional<qint64>>("year");
        QTest::addColumn<QString>("expected");

        using OptS = std::optional<QString>;
        using OptY = std::optional<qint64>;
        const QString site = QStringLiteral("https://manuals.example/");
        const QString def = kDefaultManualSite;

        QTest::newRow("alias any case") << site << OptS(u"cHeVy"_s) << OptY(2004)
                                        << site + "Chevrolet/2004/";
        QTest::newRow("alias ram") << site << OptS(u"Ram"_s) << OptY(2015)
                                   << site + "Dodge%20and%20Ram/2015/";
        QTest::newRow("alias hyphenated") << site << OptS(u"Mercedes-Benz"_s) << OptY(1999)
                                          << site + "Mercedes%20Benz/1999/";
        QTest::newRow("alias datsun") << site << OptS(u"datsun"_s) << OptY()
                                      << site + "Nissan-Datsun/";
        QTest::newRow("hyphen vs space") << site << OptS(u"Land-Rover"_s) << OptY(2008)
                                         << site + "Land%20Rover/2008/";
        QTest::newRow("list name lower case") << site << OptS(u"bmw"_s) << OptY(2011)
                                              << site + "BMW/2011/";
        QTest::newRow("keeps list spelling") << site << OptS(u"VINFAST"_s) << OptY(2023)
                                             << site + "VinFast/2023/";
        QTest::newRow("stray spaces") << site << OptS(u" vw "_s) << OptY(2001)
                                      << site + "Volkswagen/2001/";
        QTest::newRow("no year") << site << OptS(u"Ford"_s) << OptY() << site + "Ford/";
        QTest::newRow("unknown make") << site << OptS(u"Zastava"_s) << OptY(1988) << site;
        QTest::newRow("symbols only") << site << OptS(u"--"_s) << OptY(1988) << site;
        QTest::newRow("blank make") << site << OptS(u"   "_s) << OptY(2004) << site;
        QTest::newRow("no make") << site << OptS() << OptY(2004) << site;
        QTest::newRow("no final slash") << u"https://manuals.example/cars"_s << OptS(u"Kia"_s)
                                        << OptY(2019) << u"https://manuals.example/cars/Kia/2019/"_s;
        QTest::newRow("site trimmed") << u"  https://manuals.example/  "_s << OptS() << OptY()
                                      << site;
        QTest::newRow("empty site") << QString() << OptS(u"Audi"_s) << OptY(2010)
                                    << def + "Audi/2010/";
        QTest::newRow("blank site") << u"  "_s << OptS() << OptY() << def;
    }

    void address()
    {
        QFETCH(QString, site);
        QFETCH(std::optional<QString>, make);
        QFETCH(std::optional<qint64>, year);
        QFETCH(QString, expected);
        QCOMPARE(manualAddress(site, make, year), expected);
    }

    void defaultSiteIsHttpsWithSlash()
    {
        QVERIFY(kDefaultManualSite.startsWith(u"https://"));
        QVERIFY(kDefaultManualSite.endsWith(u'/'));
    }

    void openManualHandsAddressToBrowser()
    {
        QList<QUrl> opened;
        const FilePlatform previous = setFilePlatform(
            {.askSavePath = {}, .openUrl = [&](const QUrl& url) { opened << url; return true; },
             .tempDir = {}});
        const FileResult result = openManual(u"https://manuals.example"_s, u"dodge"_s, 2002);
        setFilePlatform(previous);

        QVERIFY(result.done());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.constFirst().toString(QUrl::FullyEncoded),
                 u"https://manuals.example/Dodge%20and%20Ram/2002/"_s);
    }
};

QTEST_GUILESS_MAIN(TestManual)
#include "tst_manual.moc"
