// Value rules that every normaliser is built from.
#include "records/values.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using OptDouble = std::optional<double>;
using OptString = std::optional<QString>;
Q_DECLARE_METATYPE(OptDouble)
Q_DECLARE_METATYPE(OptString)

namespace {

// JSON values in rows are written as JSON texts; "undefined" stands for an absent key.
QJsonValue json(const QString& text)
{
    if (text == QLatin1String("undefined"))
        return QJsonValue(QJsonValue::Undefined);
    return QJsonDocument::fromJson(("[" + text + "]").toUtf8()).array().at(0);
}

} // namespace

class TestValues : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<double>("num");         // with fallback 7
        QTest::addColumn<OptDouble>("numOrNull");

        QTest::newRow("number") << "2.5" << 2.5 << OptDouble(2.5);
        QTest::newRow("negative number") << "-3" << -3.0 << OptDouble(-3);
        QTest::newRow("decimal text") << R"("2.5")" << 2.5 << OptDouble(2.5);
        QTest::newRow("text with spaces") << R"(" 17 ")" << 17.0 << OptDouble(17);
        QTest::newRow("signed exponent text") << R"("-1.5e2")" << -150.0 << OptDouble(-150);
        QTest::newRow("leading dot") << R"(".5")" << 0.5 << OptDouble(0.5);
        QTest::newRow("empty text") << R"("")" << 7.0 << OptDouble();
        QTest::newRow("blank text") << R"("   ")" << 7.0 << OptDouble();
        QTest::newRow("null") << "null" << 7.0 << OptDouble();
        QTest::newRow("absent") << "undefined" << 7.0 << OptDouble();
        QTest::newRow("letters") << R"("abc")" << 7.0 << OptDouble();
        QTest::newRow("number then letters") << R"("12abc")" << 7.0 << OptDouble();
        QTest::newRow("NaN text") << R"("NaN")" << 7.0 << OptDouble();
        QTest::newRow("Infinity text") << R"("Infinity")" << 7.0 << OptDouble();
        QTest::newRow("inf text") << R"("inf")" << 7.0 << OptDouble();
        QTest::newRow("overflowing text") << R"("1e999")" << 7.0 << OptDouble();
        QTest::newRow("hex text") << R"("0x10")" << 7.0 << OptDouble();
        QTest::newRow("grouped text") << R"("1,000")" << 7.0 << OptDouble();
        QTest::newRow("true") << "true" << 7.0 << OptDouble();
        QTest::newRow("false") << "false" << 7.0 << OptDouble();
        QTest::newRow("object") << R"({"a":1})" << 7.0 << OptDouble();
        QTest::newRow("list") << "[1]" << 7.0 << OptDouble();
        QTest::newRow("huge number") << "1e300" << 1e300 << OptDouble(1e300);
    }

    void numbers()
    {
        QFETCH(QString, input);
        QFETCH(double, num);
        QFETCH(OptDouble, numOrNull);
        const QJsonValue value = json(input);
        QCOMPARE(::num(value, 7), num);
        QCOMPARE(::numOrNull(value), numOrNull);
    }

    void nonFiniteNumberFallsBack()
    {
        const QJsonValue nan(std::numeric_limits<double>::quiet_NaN());
        const QJsonValue inf(std::numeric_limits<double>::infinity());
        QCOMPARE(num(nan, 3), 3.0);
        QCOMPARE(num(inf), 0.0);
        QCOMPARE(numOrNull(inf), OptDouble());
    }

    void integers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<qint64>("expected");

        QTest::newRow("id as text") << R"("17")" << qint64(17);
        QTest::newRow("missing") << "undefined" << qint64(0);
        QTest::newRow("fraction truncates") << "12.9" << qint64(12);
        QTest::newRow("beyond range") << "1e300" << std::numeric_limits<qint64>::max();
        QTest::newRow("beyond negative range") << "-1e300" << std::numeric_limits<qint64>::min();
        QTest::newRow("local id") << "-3" << qint64(-3);
    }

    void integers()
    {
        QFETCH(QString, input);
        QFETCH(qint64, expected);
        QCOMPARE(intOf(json(input)), expected);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<OptString>("expected");

        QTest::newRow("text kept untrimmed") << R"(" Ann ")" << OptString(" Ann ");
        QTest::newRow("empty text") << R"("")" << OptString("");
        QTest::newRow("integer") << "42" << OptString("42");
        QTest::newRow("fraction") << "2.5" << OptString("2.5");
        QTest::newRow("true") << "true" << OptString("true");
        QTest::newRow("false") << "false" << OptString("false");
        QTest::newRow("null") << "null" << OptString();
        QTest::newRow("absent") << "undefined" << OptString();
        QTest::newRow("object") << R"({"a":"b"})" << OptString();
        QTest::newRow("list") << R"(["a"])" << OptString();
    }

    void texts()
    {
        QFETCH(QString, input);
        QFETCH(OptString, expected);
        QCOMPARE(str(json(input)), expected);
    }

    void blankToNull_data()
    {
        QTest::addColumn<OptString>("input");
        QTest::addColumn<OptString>("expected");

        QTest::newRow("null") << OptString() << OptString();
        QTest::newRow("empty") << OptString("") << OptString();
        QTest::newRow("spaces and tabs") << OptString(" \t\n") << OptString();
        QTest::newRow("kept untrimmed") << OptString(" x ") << OptString(" x ");
    }

    void blankToNull()
    {
        QFETCH(OptString, input);
        QFETCH(OptString, expected);
        QCOMPARE(::blankToNull(input), expected);
    }

    void truthiness_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("expected");

        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("one") << "1" << true;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("text") << R"("no")" << true;
        QTest::newRow("empty text") << R"("")" << false;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("absent") << "undefined" << false;
    }

    void truthiness()
    {
        QFETCH(QString, input);
        QFETCH(bool, expected);
        QCOMPARE(truthy(json(input)), expected);
    }

    // Under SharedTexts, equal short texts read on one thread are one copy; long ones and texts
    // read outside stay their own.
    void sharedTextsKeepOneCopyOfRepeatedTexts()
    {
        const QJsonValue make(QStringLiteral("Ford"));
        const QJsonValue note(QString(60, QLatin1Char('n')));
        {
            const SharedTexts texts;
            const QString a = *str(make);
            const QString b = strOr(make);
            QCOMPARE(a.constData(), b.constData());
            QVERIFY(str(note)->constData() != str(note)->constData());
            {
                const SharedTexts inner; // nested: the same table
                QCOMPARE(str(make)->constData(), a.constData());
            }
            QCOMPARE(str(make)->constData(), a.constData());
        }
        QVERIFY(str(make)->constData() != str(make)->constData());
    }
};

QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
