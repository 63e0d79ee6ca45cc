// Display forms are en-US in local time even on a German PC in Chicago (see the test environment).
#include "records/format.h"

#include <QTest>
#include <QTimeZone>

#include <limits>

using OptDouble = std::optional<double>;
Q_DECLARE_METATYPE(OptDouble)

class TestFormat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The rows below assume the environment the test runner sets; say so when it is missing.
        if (qgetenv("TZ") != "America/Chicago")
            QSKIP("needs TZ=America/Chicago");
    }

    void money_data()
    {
        QTest::addColumn<OptDouble>("amount");
        QTest::addColumn<QString>("expected");

        QTest::newRow("null") << OptDouble() << "$0.00";
        QTest::newRow("negative") << OptDouble(-5) << "-$5.00";
        QTest::newRow("grouped and rounded") << OptDouble(1234567.891) << "$1,234,567.89";
        QTest::newRow("negative grouped") << OptDouble(-1234.5) << "-$1,234.50";
        QTest::newRow("tiny negative") << OptDouble(-0.001) << "$0.00";
        QTest::newRow("not finite") << OptDouble(std::numeric_limits<double>::infinity()) << "$0.00";
    }

    void money()
    {
        QFETCH(OptDouble, amount);
        QFETCH(QString, expected);
        QCOMPARE(formatMoney(amount), expected);
    }

    void number_data()
    {
        QTest::addColumn<OptDouble>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");

        QTest::newRow("grouped") << OptDouble(123456.5) << 2 << "123,456.5";
        QTest::newRow("no trailing zeros") << OptDouble(2.0) << 2 << "2";
        QTest::newRow("rounded to most decimals") << OptDouble(1.23456) << 2 << "1.23";
        QTest::newRow("one decimal") << OptDouble(2.25) << 1 << "2.3";
        QTest::newRow("no decimals") << OptDouble(1999.6) << 0 << "2,000";
        QTest::newRow("rounds to zero") << OptDouble(-0.001) << 2 << "0";
        QTest::newRow("negative") << OptDouble(-1500.25) << 2 << "-1,500.25";
        QTest::newRow("null") << OptDouble() << 2 << "";
        QTest::newRow("NaN") << OptDouble(std::numeric_limits<double>::quiet_NaN()) << 2 << "";
    }

    void number()
    {
        QFETCH(OptDouble, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(formatNumber(value, decimals), expected);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateTime");

        QTest::newRow("UTC in winter") << "2025-03-05T21:07:00Z" << "Mar 5, 2025" << "Mar 5, 2025, 3:07 PM";
        QTest::newRow("UTC after local midnight")
            << "2025-03-06T03:30:00.000Z" << "Mar 5, 2025" << "Mar 5, 2025, 9:30 PM";
        QTest::newRow("UTC in summer") << "2025-07-04T17:00:00Z" << "Jul 4, 2025" << "Jul 4, 2025, 12:00 PM";
        QTest::newRow("offset") << "2025-03-05T08:05:00+02:00" << "Mar 5, 2025" << "Mar 5, 2025, 12:05 AM";
        QTest::newRow("offset without colon") << "2025-03-05T21:07:00+0000" << "Mar 5, 2025" << "Mar 5, 2025, 3:07 PM";
        QTest::newRow("long fraction") << "2025-03-05T21:07:59.999999+00:00" << "Mar 5, 2025" << "Mar 5, 2025, 3:07 PM";
        QTest::newRow("space separated") << "2025-03-05 21:07:00Z" << "Mar 5, 2025" << "Mar 5, 2025, 3:07 PM";
        QTest::newRow("no offset is local") << "2025-03-05T15:07:00" << "Mar 5, 2025" << "Mar 5, 2025, 3:07 PM";
        QTest::newRow("date only is that day") << "2025-03-05" << "Mar 5, 2025" << "Mar 5, 2025, 12:00 AM";
        QTest::newRow("unreadable") << "yesterday" << "" << "";
        QTest::newRow("impossible date") << "2025-02-30T10:00:00Z" << "" << "";
        QTest::newRow("impossible time") << "2025-03-05T25:00:00Z" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, date);
        QFETCH(QString, dateTime);
        QCOMPARE(formatDate(text), date);
        QCOMPARE(formatDateTime(text), dateTime);
        QCOMPARE(parseDate(text).has_value(), !date.isEmpty());
    }

    void nullDate()
    {
        QCOMPARE(formatDate(std::nullopt), QString());
        QVERIFY(!parseDate(std::nullopt));
    }

    void parsedInstant()
    {
        const QDateTime expected(QDate(2025, 3, 5), QTime(21, 7, 0, 123), QTimeZone::utc());
        QCOMPARE(parseDate(QStringLiteral("2025-03-05T21:07:00.123Z"))->toUTC(), expected);
        QCOMPARE(parseDate(QStringLiteral("2025-03-05T15:07:00.123-06:00"))->toUTC(), expected);
    }

    void relative_data()
    {
        QTest::addColumn<qint64>("msAgo");
        QTest::addColumn<QString>("expected");

        QTest::newRow("59 s") << qint64(59000) << "just now";
        QTest::newRow("59.6 s rounds to a minute") << qint64(59600) << "1 min ago";
        QTest::newRow("59 min 59 s") << qint64(3599000) << "59 min ago";
        QTest::newRow("61 min") << qint64(61 * 60000) << "1 hr ago";
        QTest::newRow("23 hr 59 min") << qint64(86340000) << "23 hr ago";
        QTest::newRow("25 hr, local date") << qint64(25 * 3600000) << "Mar 4, 2025";
        QTest::newRow("future") << qint64(-3600000) << "just now";
    }

    void relative()
    {
        QFETCH(qint64, msAgo);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2025, 3, 6), QTime(3, 0), QTimeZone::utc()); // 9 PM in Chicago
        const QString then = now.addMSecs(-msAgo).toString(Qt::ISODateWithMs);
        QCOMPARE(formatRelative(then, now), expected);
    }

    void relativeUnreadable()
    {
        QCOMPARE(formatRelative(QStringLiteral("soon")), QString());
    }

    void bytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");

        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1 KB";
        QTest::newRow("1536 rounds up") << qint64(1536) << "2 KB";
        QTest::newRow("1572864") << qint64(1572864) << "1.5 MB";
        QTest::newRow("10 GiB") << qint64(10) * 1024 * 1024 * 1024 << "10240.0 MB";
    }

    void bytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(formatBytes(bytes), expected);
    }

    void moneyInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptDouble>("expected");

        QTest::newRow("dollars and commas") << "$1,234.50" << OptDouble(1234.5);
        QTest::newRow("spaces inside") << " 1 250.5 " << OptDouble(1250.5);
        QTest::newRow("negative") << "-$5" << OptDouble(-5);
        QTest::newRow("letters") << "abc" << OptDouble();
        QTest::newRow("one space") << " " << OptDouble();
        QTest::newRow("empty") << "" << OptDouble();
        QTest::newRow("only symbols") << "$," << OptDouble();
        QTest::newRow("two points") << "1.2.3" << OptDouble();
        QTest::newRow("infinity") << "Infinity" << OptDouble();
    }

    void moneyInput()
    {
        QFETCH(QString, text);
        QFETCH(OptDouble, expected);
        QCOMPARE(parseMoneyInput(text), expected);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");

        const QString text = "#1001 2014 Ford F-150 Ann Lee";
        QTest::newRow("empty query") << "" << true;
        QTest::newRow("only spaces") << " \t " << true;
        QTest::newRow("one word, other case") << "FORD" << true;
        QTest::newRow("words in any order") << "lee  ford" << true;
        QTest::newRow("substring") << "f-15" << true;
        QTest::newRow("number without hash") << "1001" << true;
        QTest::newRow("one word missing") << "ford chevy" << false;
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(bool, matches);
        QCOMPARE(matchesSearch("#1001 2014 Ford F-150 Ann Lee", query), matches);
    }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
