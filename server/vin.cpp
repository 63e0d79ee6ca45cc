#include "vin.h"

#include "wmi.h"

#include <QDate>

namespace vin {

namespace {

constexpr int kLength = 17;

// Position 10's year codes in order from 1980 (and again from 2010).
const QLatin1String kYearCodes("ABCDEFGHJKLMNPRSTVWXY123456789");

const int kWeights[kLength] = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};

bool isVinCharacter(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return true;
    return c >= u'A' && c <= u'Z' && c != u'I' && c != u'O' && c != u'Q';
}

// A character's value in the check-digit sum: digits count as themselves, letters as set out
// in the VIN standard (A-H 1-8, J-R 1-9 without O and Q, S-Z 2-9).
int transliterated(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    static const QLatin1String values("12345678-12345-7-923456789"); // A..Z; '-' for I, O, Q
    return values.at(c.unicode() - u'A').unicode() - u'0';
}

// North American VINs (made in the US, Canada or Mexico) must carry a correct check digit.
bool isNorthAmerican(const QString &vin)
{
    return vin.at(0) >= u'1' && vin.at(0) <= u'5';
}

} // namespace

QString normalized(const QString &text)
{
    return text.trimmed().toUpper();
}

QChar expectedCheckDigit(const QString &vin)
{
    int sum = 0;
    for (int i = 0; i < kLength; ++i)
        sum += transliterated(vin.at(i)) * kWeights[i];
    const int rest = sum % 11;
    return rest == 10 ? QLatin1Char('X') : QChar(u'0' + rest);
}

std::optional<int> modelYear(const QString &vin, int latestYear)
{
    const int index = kYearCodes.indexOf(vin.at(9));
    if (index < 0)
        return std::nullopt;
    const int earlier = 1980 + index;
    const int later = 2010 + index;
    const bool laterCycle = vin.at(6).isLetter();
    return laterCycle && later <= latestYear ? later : earlier;
}

Result<QJsonObject> decodeOffline(const QString &text, int latestYear)
{
    const QString vin = normalized(text);
    if (vin.size() != kLength)
        return Fault{http::BadRequest, QStringLiteral("A VIN has 17 characters; this one has %1.").arg(vin.size())};
    for (int i = 0; i < kLength; ++i) {
        const QChar c = vin.at(i);
        if (c == u'I' || c == u'O' || c == u'Q')
            return Fault{http::BadRequest, QStringLiteral("A VIN never contains the letters I, O or Q, but position %1 holds %2. "
                                             "It is probably a 1 or a 0.")
                                  .arg(i + 1)
                                  .arg(c)};
        if (!isVinCharacter(c))
            return Fault{http::BadRequest, QStringLiteral("A VIN holds only the digits 0-9 and the letters A-Z; position %1 holds “%2”.").arg(i + 1).arg(c)};
    }
    if (isNorthAmerican(vin)) {
        const QChar expected = expectedCheckDigit(vin);
        if (vin.at(8) != expected)
            return Fault{http::BadRequest, QStringLiteral("This VIN's check digit (position 9) is %1, but its other characters call for %2. "
                                             "One of them is probably mistyped.")
                                  .arg(vin.at(8))
                                  .arg(expected)};
    }

    QJsonObject out{{QStringLiteral("vin"), vin}};
    const std::optional<int> year = modelYear(vin, latestYear);
    if (year)
        out.insert(QStringLiteral("year"), *year);
    const QString make = wmi::makeOf(vin, year);
    if (!make.isEmpty())
        out.insert(QStringLiteral("make"), make);
    return out;
}

int latestModelYear()
{
    return QDate::currentDate().year() + 1;
}

} // namespace vin
