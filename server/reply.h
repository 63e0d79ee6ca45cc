#pragma once

#include "fault.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>

#include <functional>

// Takes the next piece of a streamed answer; false once the client has gone, and the producer stops.
using Sink = std::function<bool(const QByteArray &piece)>;
// Makes a streamed answer piece by piece; false when it failed half-way (the client then sees the
// answer cut short, never a shorter list that looks whole).
using Producer = std::function<bool(const Sink &sink)>;

// What a handler answers: a status with a JSON text (or raw bytes for images).
struct Reply {
    int status = http::Ok;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers; // beyond Content-Type
    // Set for an answer made while it is sent (a long list): body is then unused. It runs on the
    // handler's thread, right after the handler.
    Producer stream;
    // A refusal whose change still stands: the transaction commits and an Idempotency-Key keeps it.
    bool keepsChanges = false;

    static Reply json(const QJsonValue &value, int status = http::Ok)
    {
        Reply r;
        r.status = status;
        if (value.isObject())
            r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        else if (value.isArray())
            r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
        else if (value.isNull())
            r.body = "null";
        else // a bare scalar: wrap it so the text stays valid JSON
            r.body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        return r;
    }
    // Every error answer is {"error": message, "code": stable code}, plus any extra fields.
    static Reply error(int status, const QString &message, const QString &code = QString(), const QJsonObject &extra = {})
    {
        QJsonObject o = extra;
        o.insert(QStringLiteral("error"), message);
        o.insert(QStringLiteral("code"), errorCode(status, code));
        return json(o, status);
    }
    static Reply from(const Fault &f)
    {
        Reply r = error(f.status, f.message, f.code);
        if (f.retryAfter > 0)
            r.headers.append({"Retry-After", QByteArray::number(f.retryAfter)});
        return r;
    }
    // A change whose answer carries nothing.
    static Reply none()
    {
        Reply r;
        r.status = http::NoContent;
        r.contentType.clear();
        return r;
    }
    static Reply bytes(const QByteArray &data, const QByteArray &mime)
    {
        Reply r;
        r.body = data;
        r.contentType = mime;
        return r;
    }
    static Reply streamed(Producer producer)
    {
        Reply r;
        r.stream = std::move(producer);
        return r;
    }
    bool isSuccess() const { return status >= 200 && status < 300; }
};

// Turns a store's result into an answer.
template <class T>
Reply answer(const Result<T> &r, int status = http::Ok)
{
    if (!r.ok())
        return Reply::from(r.fault());
    return Reply::json(QJsonValue(*r), status);
}
