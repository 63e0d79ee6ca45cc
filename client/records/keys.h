#pragma once

#include <QString>

// A line key unique within this run: "p", the time in ms and a counter, both base 36.
// Only tells lines apart on this PC; never sent.
QString newPartKey();
// A random version-4 UUID, lower case with hyphens; kept by the server as a record's identity.
QString newKey();
// Lower-case base 36 ("0".."9", "a".."z").
QString base36(quint64 value);
