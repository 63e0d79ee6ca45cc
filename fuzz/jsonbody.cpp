// The request-body checks every handler relies on: the Content-Type test and the strict parse.
// Input: a Content-Type line, a newline, then the body (without a newline, both are the input).
#include "fuzzcheck.h"
#include "jsonbody.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? input : input.left(newline);
    const QByteArray raw = newline < 0 ? input : input.mid(newline + 1);

    // Media types and charset names are case-insensitive.
    const bool json = jsonbody::isJson(contentType);
    FUZZ_CHECK(json == jsonbody::isJson(contentType.toUpper()), "isJson depends on letter case");
    FUZZ_CHECK(json == jsonbody::isJson(contentType.toLower()), "isJson depends on letter case");
    if (json)
        FUZZ_CHECK(contentType.split(';').first().trimmed().toLower() == "application/json", "isJson took another media type");

    Fault fault;
    const std::optional<QJsonValue> body = jsonbody::parse(raw, &fault);
    if (!body) {
        FUZZ_CHECK(fault.status == http::BadRequest && !fault.message.isEmpty(), "a refused body without a 400 and a message");
        return 0;
    }
    FUZZ_CHECK(fault.message.isEmpty(), "an accepted body with a fault");
    FUZZ_CHECK(body->isObject() || body->isArray(), "an accepted body that is neither object nor list");
    if (raw.trimmed().isEmpty()) {
        FUZZ_CHECK(body->isObject() && body->toObject().isEmpty(), "an empty body is not the empty object");
        return 0;
    }
    QJsonParseError error;
    const QJsonDocument qtDoc = QJsonDocument::fromJson(raw, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError, "accepted what Qt's parser refuses");

    // What Qt writes for an accepted body has no repeated keys and only standard escapes, so it
    // must pass again, unchanged.
    const QByteArray written = body->isObject() ? QJsonDocument(body->toObject()).toJson(QJsonDocument::Compact)
                                                : QJsonDocument(body->toArray()).toJson(QJsonDocument::Compact);
    Fault again;
    const std::optional<QJsonValue> reread = jsonbody::parse(written, &again);
    FUZZ_CHECK(reread.has_value(), "refused its own accepted body written out again");
    FUZZ_CHECK(*reread == *body, "an accepted body reads differently once written out");
    return 0;
}
