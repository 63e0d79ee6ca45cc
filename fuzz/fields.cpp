// The body validation of the stores, without a database: the Fields readers with the limits
// the stores use, the list readers of payments and work-order lines, and the three-way merge
// that runs on a PUT body before its fields are read.
#include "fields.h"
#include "fuzzcheck.h"
#include "jsonbody.h"
#include "merge.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace {

bool present(const Fields &f, const QString &key)
{
    // QJsonObject::value gives undefined for a missing key, so a missing key and an explicit null
    // both count as absent.
    const QJsonValue v = f.object().value(key);
    return !v.isUndefined() && !v.isNull();
}

// A text reader's promises: within its limit, no control characters but tab, CR and LF, no
// broken surrogates; a refusal leaves a fault.
void checkText(Fields &f, const QString &key, int maxLength)
{
    // After an earlier fault ok() is false anyway and would prove nothing about this text, so the
    // refusal is only checked on a reader that had none.
    const bool okBefore = f.ok();
    const QVariant v = f.text(key, maxLength);
    if (!v.isValid()) {
        if (present(f, key) && okBefore)
            FUZZ_CHECK(!f.ok(), "a text refused without a fault");
        return;
    }
    const QString s = v.toString();
    // The limit counts code points, not QChars: an emoji outside the basic plane takes two QChars
    // but counts once.
    FUZZ_CHECK(fuzz::codePoints(s) <= maxLength, "a text longer than its limit");
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        FUZZ_CHECK(c.category() != QChar::Other_Control || c == u'\t' || c == u'\n' || c == u'\r', "a control character let through");
        if (c.isHighSurrogate()) {
            FUZZ_CHECK(i + 1 < s.size() && s.at(i + 1).isLowSurrogate(), "a lone high surrogate let through");
            // Steps over the low half of the pair, which would otherwise be taken for a lone one
            // on the next turn.
            ++i;
        } else {
            FUZZ_CHECK(!c.isLowSurrogate(), "a lone low surrogate let through");
        }
    }
    // Encoding replaces a broken surrogate, so a text that held one would come back different.
    FUZZ_CHECK(QString::fromUtf8(s.toUtf8()) == s, "an accepted text does not survive UTF-8");
}

void checkMoney(Fields &f, const QString &key)
{
    const QVariant v = f.money(key);
    if (!v.isValid())
        return;
    const qint64 cents = v.toLongLong();
    const double dollars = f.object().value(key).toDouble();
    // The limit is in dollars and the value in cents, hence the factor of 100.
    FUZZ_CHECK(std::llabs(cents) <= qint64(Fields::kMaxNumber) * 100, "an amount beyond the limit");
    // Less than one cent of difference leaves room for rounding either way: 12.345 may become 1234
    // or 1235, but not 1236.
    FUZZ_CHECK(std::fabs(double(cents) - dollars * 100) < 1, "cents that are not the amount sent");
    FUZZ_CHECK(toCents(toDollars(cents)) == cents, "cents that do not survive the trip to dollars");
}

void checkInteger(Fields &f, const QString &key, qint64 min, qint64 max)
{
    const QVariant v = f.integer(key, min, max);
    // An invalid value stands for a field that gave no number, and there is no range to check
    // then. Both bounds are inclusive.
    if (v.isValid())
        FUZZ_CHECK(v.toLongLong() >= min && v.toLongLong() <= max, "a whole number outside its range");
}

void checkNumber(Fields &f, const QString &key, double min, double max)
{
    const QVariant v = f.number(key, min, max);
    if (v.isValid())
        FUZZ_CHECK(std::isfinite(v.toDouble()) && v.toDouble() >= min && v.toDouble() <= max, "a number outside its range");
}

void checkChoice(Fields &f, const QString &key, const QStringList &allowed, const QString &fallback)
{
    const QString s = f.choice(key, allowed, fallback);
    // The fallback is accepted on its own account, so it need not be among the allowed values.
    FUZZ_CHECK(s == fallback || allowed.contains(s), "a choice that is not one of the allowed");
}

QJsonArray checkList(Fields &f, const QString &key, int maxCount)
{
    const QJsonArray items = f.list(key, maxCount);
    // Holds for a refused list too: whatever comes back must fit the limit, because readItems
    // walks all of it.
    FUZZ_CHECK(items.size() <= maxCount, "a list longer than its limit");
    return items;
}

// What a customer's, a vehicle's and a work order's create read, field by field.
void readRecordFields(Fields &f)
{
    checkText(f, QStringLiteral("first_name"), limits::kName);
    checkText(f, QStringLiteral("email"), limits::kEmail);
    checkText(f, QStringLiteral("phone"), limits::kPhone);
    checkText(f, QStringLiteral("vin"), limits::kVin);
    checkText(f, QStringLiteral("complaint"), limits::kLongText);
    const QString required = f.requiredText(QStringLiteral("name"), QStringLiteral("Name"), limits::kName);
    // requiredText returns a plain text, so a refusal shows only in ok(). An earlier fault in the
    // same reader also skips this check.
    if (f.ok())
        FUZZ_CHECK(!required.trimmed().isEmpty(), "a required text let through blank");
    // Null and empty differ here: an absent address may give an empty text, but not a null
    // QString.
    FUZZ_CHECK(!f.textOr(QStringLiteral("address"), limits::kLine).isNull(), "textOr gave a null text");
    checkInteger(f, QStringLiteral("year"), limits::kFirstYear, limits::lastYear());
    // The upper bound is the largest qint64, so in effect only ids below 1 are out of range.
    checkInteger(f, QStringLiteral("vehicle_id"), 1, std::numeric_limits<qint64>::max());
    checkNumber(f, QStringLiteral("mileage"), 0, Fields::kMaxNumber);
    checkMoney(f, QStringLiteral("labor"));
    // The result is not checked; the call is here to run the reader on whatever the body holds.
    f.flag(QStringLiteral("active"), true);
    checkChoice(f, QStringLiteral("status"), {QStringLiteral("open"), QStringLiteral("in_progress"), QStringLiteral("completed")},
                QStringLiteral("open"));
}

// Payments and work-order lines: a list of objects, each read by its own Fields.
void readItems(Fields &body, const QString &key, int maxCount, const QString &keyField)
{
    QSet<QString> keys;
    for (const QJsonValue &v : checkList(body, key, maxCount)) {
        if (!v.isObject()) {
            body.fail(QStringLiteral("Each of %1 must be an object.").arg(key));
            break;
        }
        // Each item has its own reader, so its fault stays apart from the body's until it is
        // passed on below.
        Fields f(v.toObject());
        const QString itemKey = f.requiredText(keyField, keyField, limits::kCode);
        checkMoney(f, QStringLiteral("amount"));
        checkMoney(f, QStringLiteral("unit_cost"));
        // Quantities may be negative, down to the same size as the largest positive one.
        checkNumber(f, QStringLiteral("quantity"), -Fields::kMaxNumber, Fields::kMaxNumber);
        checkChoice(f, QStringLiteral("method"), {QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("other")},
                    QStringLiteral("other"));
        checkText(f, QStringLiteral("notes"), limits::kLongText);
        // Keys are compared only between items that read without a fault. With the keys a, b, a
        // the third item fails, and its message becomes the body's.
        if (f.ok() && keys.contains(itemKey))
            f.fail(QStringLiteral("Two items share the key %1.").arg(itemKey));
        if (!f.ok()) {
            FUZZ_CHECK(!f.fault().message.isEmpty() && f.fault().status == http::BadRequest, "a refusal without a message");
            body.fail(f.fault().message);
            break;
        }
        keys.insert(itemKey);
    }
}

const merge::Shape &orderShape()
{
    // Built on the first call and kept, so the returned reference stays valid and later inputs do
    // not build it again.
    static const merge::Shape shape{{QStringLiteral("vehicle_id"), merge::Kind::Whole},
                                    {QStringLiteral("status"), merge::Kind::Text, QStringLiteral("open"),
                                     {QStringLiteral("open"), QStringLiteral("in_progress"), QStringLiteral("completed")}},
                                    {QStringLiteral("complaint"), merge::Kind::Text},
                                    {QStringLiteral("labor"), merge::Kind::Money, 0},
                                    {QStringLiteral("mileage"), merge::Kind::Number}};
    return shape;
}

const merge::List &orderLines()
{
    // The key field named here, line_key, is also the one mergeAndRead gives to readItems, so
    // merged lines are checked for duplicates by the key they were merged on.
    static const merge::List lines{QStringLiteral("parts_lines"), QStringLiteral("line_key"), QStringLiteral("removed_line_keys"),
                                   {{QStringLiteral("description"), merge::Kind::Text},
                                    {QStringLiteral("quantity"), merge::Kind::Number, 0},
                                    {QStringLiteral("unit_cost"), merge::Kind::Money, 0},
                                    {QStringLiteral("line_type"), merge::Kind::Text, QStringLiteral("part"),
                                     {QStringLiteral("part"), QStringLiteral("labor")}}}};
    return lines;
}

// A PUT as the work-order store takes it: the merge over the stored record (here the body's
// "current", standing in for the database row), then the merged body read as a create is.
void mergeAndRead(const QJsonObject &body)
{
    // A missing "current", or one that is not an object, gives an empty object, so the merge also
    // runs over an empty record.
    const QJsonObject current = body.value(QStringLiteral("current")).toObject();
    const auto ask = merge::ask(body, &orderLines());
    if (!ask.ok()) {
        FUZZ_CHECK(ask.fault().status == http::BadRequest && !ask.fault().message.isEmpty(), "a merge refusal without a 400");
        return;
    }
    QList<merge::Conflict> conflicts;
    const QJsonObject merged = merge::record(orderShape(), &orderLines(), body, *ask, current, &conflicts);
    // Without a base there is nothing to tell which side changed a field, so no conflict may be
    // reported.
    if (!ask->base)
        FUZZ_CHECK(conflicts.isEmpty(), "a conflict without a base");
    if (ask->mineWins)
        FUZZ_CHECK(conflicts.isEmpty(), "a conflict reported although this PC's values win");
    // The JSON is thrown away; making it runs the conversion on each conflict the merge can
    // produce.
    for (const merge::Conflict &c : conflicts)
        c.toJson();
    // The merged body goes through the same checks as one sent directly. A fault is an acceptable
    // outcome here, so ok() is not looked at afterwards.
    Fields f(merged);
    readRecordFields(f);
    readItems(f, QStringLiteral("parts_lines"), limits::kOrderLines, QStringLiteral("line_key"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fault fault;
    const std::optional<QJsonValue> body = jsonbody::parse(fuzz::bytes(data, size), &fault);
    // Input that does not parse, or parses to something other than an object, ends here as an
    // ordinary result.
    if (!body || !body->isObject())
        return 0;
    const QJsonObject object = body->toObject();
    {
        Fields f(object);
        readRecordFields(f);
        readItems(f, QStringLiteral("payments"), limits::kPayments, QStringLiteral("payment_key"));
        readItems(f, QStringLiteral("parts_lines"), limits::kOrderLines, QStringLiteral("line_key"));
        // One reader went through all the fields and both lists, so this covers a fault left by
        // any of them: a message must be there exactly when ok() is false.
        FUZZ_CHECK(f.ok() == f.fault().message.isEmpty(), "ok() and the fault disagree");
        if (!f.ok())
            FUZZ_CHECK(f.fault().status == http::BadRequest, "a body refusal that is not a 400");
    }
    // Runs on the original object even when the direct read refused it, so the merge also meets
    // bodies with missing or bad fields.
    mergeAndRead(object);
    return 0;
}
