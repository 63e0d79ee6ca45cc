#pragma once

#include "fault.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

// What a handler answers: a status with a JSON text (or raw bytes for images).
struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";

    static Reply json(const QJsonValue &value, int status = 200)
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
    static Reply error(int status, const QString &message)
    {
        return json(QJsonObject{{QStringLiteral("error"), message}}, status);
    }
    static Reply from(const Fault &f) { return error(f.status, f.message); }
    // A change whose answer carries nothing.
    static Reply none()
    {
        Reply r;
        r.status = 204;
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
    bool isSuccess() const { return status >= 200 && status < 300; }
};

// Turns a store's result into an answer.
template <class T>
Reply answer(const Result<T> &r, int status = 200)
{
    if (!r.ok())
        return Reply::from(r.fault());
    return Reply::json(QJsonValue(*r), status);
}
