// The server's own VIN rules (length, characters, check digit, model year, make) and its reading
// of a vPIC "DecodeVinValues" answer, without any network.

#include "vin.h"
#include "vpic.h"
#include "wmi.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Fixed, so the later-cycle fall-back does not move with the calendar.
constexpr int kLatest = 2026;

} // namespace

class TestVinDecode : public QObject {
    Q_OBJECT

private slots:
    void realVins_data();
    void realVins();
    void refused_data();
    void refused();
    void modelYearCycles_data();
    void modelYearCycles();
    void chryslerGroupMakes_data();
    void chryslerGroupMakes();
    void vpicAnswer_data();
    void vpicAnswer();
};

void TestVinDecode::realVins_data()
{
    QTest::addColumn<QString>("vin");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("make");
    // Real VINs; the check digit of each North American one was computed and matches.
    QTest::newRow("2003 Honda Accord") << "1HGCM82633A004352" << 2003 << "Honda";
    QTest::newRow("2013 Ford F-150") << "1FTFW1ET9DFC10312" << 2013 << "Ford";
    QTest::newRow("2019 Tesla Model 3") << "5YJ3E1EA3KF484143" << 2019 << "Tesla";
    QTest::newRow("2019 Tesla Model 3 Performance") << "5YJ3E1EB5KF365454" << 2019 << "Tesla";
    QTest::newRow("2015 BMW 528i (Germany)") << "WBA5A5C51FD520469" << 2015 << "BMW";
    QTest::newRow("2013 BMW 328i (Germany)") << "WBA3A5G59DNP26082" << 2013 << "BMW";
    QTest::newRow("1999 Toyota Camry") << "4T1BG28K7XU584787" << 1999 << "Toyota";
    QTest::newRow("2019 Toyota Camry") << "4T1B11HK1KU276387" << 2019 << "Toyota";
    QTest::newRow("European VIN without a check digit") << "WVWZZZ3BZWE689725" << 1998 << "Volkswagen";
    QTest::newRow("typed in lower case with spaces") << "  1hgcm82633a004352 " << 2003 << "Honda";
}

void TestVinDecode::realVins()
{
    QFETCH(QString, vin);
    QFETCH(int, year);
    QFETCH(QString, make);
    const Result<QJsonObject> r = vin::decodeOffline(vin, kLatest);
    QVERIFY2(r.ok(), qPrintable(r.fault().message));
    QCOMPARE((*r).value("vin").toString(), vin.trimmed().toUpper());
    QCOMPARE((*r).value("year").toInt(), year);
    QCOMPARE((*r).value("make").toString(), make);
    QVERIFY(!(*r).contains("model")); // the VIN alone does not name the model
}

void TestVinDecode::refused_data()
{
    QTest::addColumn<QString>("vin");
    QTest::addColumn<QString>("inMessage");
    QTest::newRow("check digit mistyped") << "1FTFW1ET5DFC10312" << "check digit (position 9) is 5, but its other characters call for 9";
    QTest::newRow("two characters swapped") << "1HGCM82633A004325" << "check digit";
    QTest::newRow("16 characters") << "1HGCM82633A00435" << "17 characters; this one has 16";
    QTest::newRow("18 characters") << "1HGCM82633A0043522" << "this one has 18";
    QTest::newRow("empty") << "" << "this one has 0";
    QTest::newRow("letter O") << "1HGCM82633AO04352" << "position 12 holds O";
    QTest::newRow("letter I") << "1HGCM8263IA004352" << "position 10 holds I";
    QTest::newRow("letter Q") << "QHGCM82633A004352" << "position 1 holds Q";
    QTest::newRow("dash") << "1HGCM8263-A004352" << "position 10 holds “-”";
    QTest::newRow("space inside") << "1HGCM82 33A004352" << "position 8";
}

void TestVinDecode::refused()
{
    QFETCH(QString, vin);
    QFETCH(QString, inMessage);
    const Result<QJsonObject> r = vin::decodeOffline(vin, kLatest);
    QVERIFY(!r.ok());
    QCOMPARE(r.fault().status, 400);
    QVERIFY2(r.fault().message.contains(inMessage), qPrintable(r.fault().message));
}

void TestVinDecode::modelYearCycles_data()
{
    QTest::addColumn<QString>("vin");
    QTest::addColumn<int>("latest");
    QTest::addColumn<int>("year"); // 0: none
    // Only positions 7 and 10 matter here.
    QTest::newRow("digit at 7: 1980s-2000s cycle") << "1HGCM826X3A004352" << kLatest << 2003;
    QTest::newRow("letter at 7: 2010s-2030s cycle") << "5YJ3E1EA3KF484143" << kLatest << 2019;
    QTest::newRow("letter at 7, A") << "1FTFW1EX0AFC10312" << kLatest << 2010;
    QTest::newRow("letter at 7, Y is 2030: too new, so 2000") << "1FTFW1EX0YFC10312" << kLatest << 2000;
    QTest::newRow("letter at 7, 1 is 2031: too new, so 2001") << "1FTFW1EX01FC10312" << kLatest << 2001;
    QTest::newRow("letter at 7, 2031 once on sale") << "1FTFW1EX01FC10312" << 2031 << 2031;
    QTest::newRow("digit at 7, 9 is 2009") << "1FTFW19X09FC10312" << kLatest << 2009;
    QTest::newRow("no year code: 0") << "1FTFW19X00FC10312" << kLatest << 0;
    QTest::newRow("no year code: U") << "1FTFW19X0UFC10312" << kLatest << 0;
    QTest::newRow("no year code: Z") << "1FTFW19X0ZFC10312" << kLatest << 0;
}

void TestVinDecode::modelYearCycles()
{
    QFETCH(QString, vin);
    QFETCH(int, latest);
    QFETCH(int, year);
    QCOMPARE(vin::modelYear(vin, latest).value_or(0), year);
}

void TestVinDecode::chryslerGroupMakes_data()
{
    QTest::addColumn<QString>("vin");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("make");
    // Since 2011 one identifier serves several makes; position 5 names the make.
    QTest::newRow("Jeep Grand Cherokee") << "1C4RJFAG5FC123456" << 2015 << "Jeep";
    QTest::newRow("Dodge Durango") << "1C4RDJDG5FC123456" << 2015 << "Dodge";
    QTest::newRow("Ram 1500") << "1C6RR7LT5FS123456" << 2015 << "Ram";
    QTest::newRow("Chrysler Pacifica") << "2C4RC1BG5HR123456" << 2017 << "Chrysler";
    QTest::newRow("SRT Viper") << "1C3ADEAZ5DV123456" << 2013 << "SRT";
    QTest::newRow("before 2011 the identifier alone") << "1C4GJ25B55B123456" << 2005 << "Chrysler";
    QTest::newRow("two-character fall-back") << "1GZKS26D5YF123456" << 2000 << "General Motors";
    QTest::newRow("unknown identifier") << "9ZZZS26D5YF123456" << 2000 << "";
}

void TestVinDecode::chryslerGroupMakes()
{
    QFETCH(QString, vin);
    QFETCH(int, year);
    QFETCH(QString, make);
    QCOMPARE(wmi::makeOf(vin, year), make);
}

void TestVinDecode::vpicAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QJsonObject>("fields"); // empty with "unusable" set: no fields at all
    QTest::addColumn<bool>("usable");

    const QByteArray accord = R"json({"Count":1,"Message":"Results returned successfully","Results":[{
        "ErrorCode":"0","Make":"HONDA","Model":"Accord","ModelYear":"2003","Trim":"EX-V6","Series":"",
        "BodyClass":"Coupe","DriveType":"FWD/Front-Wheel Drive","TransmissionStyle":"Automatic","TransmissionSpeeds":"5",
        "EngineModel":"J30A4","DisplacementL":"2.998832712","EngineCylinders":"6","FuelTypePrimary":"Gasoline",
        "EngineHP":"240","Doors":"2","PlantCountry":"UNITED STATES (USA)"}]})json";
    QTest::newRow("every field") << accord
                                 << QJsonObject{{"make", "HONDA"},
                                                {"model", "Accord"},
                                                {"year", 2003},
                                                {"trim", "EX-V6"},
                                                {"body_class", "Coupe"},
                                                {"drive_type", "FWD/Front-Wheel Drive"},
                                                {"transmission_style", "Automatic"},
                                                {"transmission_speeds", "5"},
                                                {"engine_model", "J30A4"},
                                                {"displacement_liters", "3.0"},
                                                {"cylinders", "6"},
                                                {"fuel_type", "Gasoline"},
                                                {"engine_brake_hp", "240"}}
                                 << true;
    QTest::newRow("Not Applicable, blanks and null are absent")
        << QByteArray(R"({"Results":[{"Make":"TESLA","Model":"Model 3","ModelYear":"2019","Trim":"Not Applicable",
                          "EngineCylinders":"  ","DisplacementL":"","EngineHP":null,"FuelTypePrimary":"Electric"}]})")
        << QJsonObject{{"make", "TESLA"}, {"model", "Model 3"}, {"year", 2019}, {"fuel_type", "Electric"}} << true;
    QTest::newRow("numbers as numbers") << QByteArray(R"({"Results":[{"ModelYear":2013,"EngineCylinders":8,"DisplacementL":5}]})")
                                        << QJsonObject{{"year", 2013}, {"cylinders", "8"}, {"displacement_liters", "5.0"}} << true;
    QTest::newRow("no year") << QByteArray(R"({"Results":[{"ModelYear":"","Make":"FORD"}]})") << QJsonObject{{"make", "FORD"}} << true;
    QTest::newRow("empty results") << QByteArray(R"({"Count":0,"Results":[]})") << QJsonObject() << false;
    QTest::newRow("no results") << QByteArray(R"({"Message":"Error"})") << QJsonObject() << false;
    QTest::newRow("not JSON") << QByteArray("<html>Service Unavailable</html>") << QJsonObject() << false;
}

void TestVinDecode::vpicAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(QJsonObject, fields);
    QFETCH(bool, usable);
    const std::optional<QJsonObject> got = vpic::vehicleFields(answer);
    QCOMPARE(got.has_value(), usable);
    if (usable)
        QCOMPARE(*got, fields);
}

QTEST_GUILESS_MAIN(TestVinDecode)
#include "tst_vindecode.moc"
