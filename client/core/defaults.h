#pragma once

#include <QString>

// The built-in addresses the client falls back to. Kept together so the settings
// record, the sign-in screen and the Settings page agree on them.

// The local server that `./run` starts.
inline const QString kDefaultServer = QStringLiteral("http://127.0.0.1:8470");

// Operation CHARM's free repair-manual archive; its make names are the ones the
// manual lookup maps to (see manual.cpp).
inline const QString kDefaultManualSite = QStringLiteral("https://charm.li/");
