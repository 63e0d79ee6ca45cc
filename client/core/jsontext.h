#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <optional>

// JSON text of any value, a bare number, text or null included (QJsonDocument
// holds only objects and lists).
QByteArray jsonText(const QJsonValue& value);
// Nothing when the text is not exactly one JSON value.
std::optional<QJsonValue> parseJson(const QByteArray& text);
