#pragma once

#include <QString>

// A line key unique across PCs: "p" and 32 random hex digits.
// Work-order lines send it to the server as their "line_key"; job parts keep it on this PC.
QString newPartKey();
// A random version-4 UUID, lower case with hyphens; kept by the server as a record's identity.
QString newKey();
// Lower-case base 36 ("0".."9", "a".."z").
QString base36(quint64 value);
