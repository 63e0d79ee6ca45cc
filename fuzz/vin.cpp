// The VIN's own decoding (length, characters, check digit, model year, make) and the reading of
// an outside decoder's answer; nothing that goes to the network.
// Input: the text typed as a VIN (UTF-8); the same bytes are also read as a vPIC answer.
#include "fuzzcheck.h"
#include "vin.h"
#include "vpic.h"
#include "wmi.h"

#include <QJsonObject>

namespace {

bool isVinCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z' && c != u'I' && c != u'O' && c != u'Q');
}

bool isAscii(const QString &s)
{
    for (const QChar c : s) {
        if (c.unicode() > 0x7f)
            return false;
    }
    return true;
}

void checkDecoded(const QString &text, int latestYear)
{
    const Result<QJsonObject> decoded = vin::decodeOffline(text, latestYear);
    if (!decoded.ok()) {
        FUZZ_CHECK(decoded.fault().status == http::BadRequest && !decoded.fault().message.isEmpty(), "a refused VIN without a 400 and a message");
        return;
    }
    const QString vin = decoded->value(QLatin1String("vin")).toString();
    FUZZ_CHECK(vin == vin::normalized(text), "the answer's VIN is not the normalised input");
    FUZZ_CHECK(vin.size() == 17, "a VIN accepted with another length");
    for (const QChar c : vin)
        FUZZ_CHECK(isVinCharacter(c), "a VIN accepted with a character VINs never have");
    if (vin.at(0) >= u'1' && vin.at(0) <= u'5')
        FUZZ_CHECK(vin.at(8) == vin::expectedCheckDigit(vin), "a North American VIN accepted with a wrong check digit");

    const QJsonValue year = decoded->value(QLatin1String("year"));
    const std::optional<int> modelYear = vin::modelYear(vin, latestYear);
    FUZZ_CHECK(year.isUndefined() == !modelYear.has_value(), "the year and modelYear disagree");
    if (modelYear) {
        FUZZ_CHECK(year.toInt() == *modelYear, "the year and modelYear disagree");
        FUZZ_CHECK(*modelYear >= 1980 && *modelYear <= std::max(latestYear, 2009), "a model year outside the cycles");
    }
    const QJsonValue make = decoded->value(QLatin1String("make"));
    if (!make.isUndefined())
        FUZZ_CHECK(!make.toString().isEmpty() && make.toString() == wmi::makeOf(vin, modelYear), "a make that is not the identifier's");

    // The same VIN with the right check digit is always accepted.
    QString corrected = vin;
    corrected[8] = vin::expectedCheckDigit(vin);
    FUZZ_CHECK(vin::decodeOffline(corrected, latestYear).ok(), "a well-formed VIN with its right check digit refused");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString text = QString::fromUtf8(input);

    checkDecoded(text, vin::latestModelYear());
    checkDecoded(text, 2005); // before the second cycle: every letter at position 7 reads as 1980-2009
    // VINs are typed in either case.
    if (isAscii(text)) {
        const Result<QJsonObject> upper = vin::decodeOffline(text.toUpper(), 2030);
        const Result<QJsonObject> lower = vin::decodeOffline(text.toLower(), 2030);
        FUZZ_CHECK(upper.ok() == lower.ok(), "a VIN's letter case changes whether it is accepted");
        if (upper.ok())
            FUZZ_CHECK(*upper == *lower, "a VIN's letter case changes what it says");
    }

    // The identifier tables take any text and any year.
    for (const std::optional<int> year : {std::optional<int>(), std::optional<int>(2010), std::optional<int>(2014), std::optional<int>(2024)})
        wmi::makeOf(text, year);
    const QString spelled = wmi::ourSpelling(text);
    FUZZ_CHECK(wmi::ourSpelling(spelled) == spelled, "our spelling of a make is not our spelling");

    // An outside decoder's answer: only texts with something in them, and a positive year.
    if (const std::optional<QJsonObject> fields = vpic::vehicleFields(input)) {
        for (auto it = fields->begin(); it != fields->end(); ++it) {
            if (it.key() == QLatin1String("year"))
                FUZZ_CHECK(it.value().isDouble() && it.value().toInt() > 0, "a decoder year that is not a positive number");
            else
                FUZZ_CHECK(it.value().isString() && !it.value().toString().isEmpty(), "an empty decoder field kept");
        }
    }
    return 0;
}
