#include "jsonbody.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>

namespace jsonbody {

namespace {

// What Qt's parser lets pass silently: it keeps the last of repeated keys and reads an unknown
// escape such as \q as the letter. One pass over text the parser accepted counts the keys (the
// strings a colon follows) and checks each escape; the parsed document must hold as many keys.
struct RawJson {
    qsizetype keys = 0;
    bool badEscape = false;
};

RawJson scanJson(const QByteArray &raw)
{
    RawJson out;
    const qsizetype n = raw.size();
    const char *s = raw.constData();
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] != '"')
            continue;
        for (++i; i < n && s[i] != '"'; ++i) {
            if (s[i] != '\\')
                continue;
            if (++i >= n)
                break;
            switch (s[i]) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                break;
            case 'u':
                if (i + 4 >= n || !isHex(s[i + 1]) || !isHex(s[i + 2]) || !isHex(s[i + 3]) || !isHex(s[i + 4])) {
                    out.badEscape = true;
                    return out;
                }
                i += 4;
                break;
            default:
                out.badEscape = true;
                return out;
            }
        }
        qsizetype j = i + 1;
        while (j < n && (s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r'))
            ++j;
        if (j < n && s[j] == ':')
            ++out.keys;
        i = j - 1;
    }
    return out;
}

qsizetype keyCount(const QJsonValue &v)
{
    qsizetype n = 0;
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        n += o.size();
        for (auto it = o.begin(); it != o.end(); ++it)
            n += keyCount(it.value());
    } else if (v.isArray()) {
        for (const QJsonValue &item : v.toArray())
            n += keyCount(item);
    }
    return n;
}

} // namespace

bool isJson(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    if (parts.first().trimmed().toLower() != "application/json")
        return false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts.at(i).trimmed();
        if (p.isEmpty())
            continue;
        const qsizetype eq = p.indexOf('=');
        if (eq < 0 || p.left(eq).trimmed().toLower() != "charset")
            return false;
        QByteArray value = p.mid(eq + 1).trimmed().toLower();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1).chopped(1);
        if (value != "utf-8" && value != "utf8")
            return false;
    }
    return true;
}

std::optional<QJsonValue> parse(const QByteArray &raw, Fault *fault)
{
    if (raw.trimmed().isEmpty())
        return QJsonValue(QJsonObject());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &error);
    if (error.error != QJsonParseError::NoError) {
        *fault = Fault{http::BadRequest, QStringLiteral("The request body is not valid JSON.")};
        return std::nullopt;
    }
    const QJsonValue body = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    const RawJson scanned = scanJson(raw);
    if (scanned.badEscape) {
        *fault = Fault{http::BadRequest, QStringLiteral("The request body is not valid JSON: a text has an unknown escape.")};
        return std::nullopt;
    }
    if (scanned.keys != keyCount(body)) {
        *fault = Fault{http::BadRequest, QStringLiteral("The request body is not valid JSON: an object repeats a key.")};
        return std::nullopt;
    }
    return body;
}

} // namespace jsonbody
