#pragma once

#include "fault.h"

#include <QByteArray>
#include <QJsonValue>

#include <optional>

namespace jsonbody {

// Whether a Content-Type names JSON. A charset may be given, and then only UTF-8, the one JSON has.
bool isJson(const QByteArray &contentType);

// A request body as the handlers get it: an empty object for an empty body, else the parsed
// document. Refuses what Qt's parser would let pass silently: repeated keys and unknown escapes.
// The fault names what is wrong; a body that is valid JSON but not an object is left to the caller.
std::optional<QJsonValue> parse(const QByteArray &raw, Fault *fault);

} // namespace jsonbody
