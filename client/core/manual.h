#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/files.h"

// The make names of the manual site, in the site's own order.
const QStringList& manualSiteMakes();

// The site's make name for a make as typed on a vehicle, or none when the site
// has no page for it (blank, absent or unknown make).
std::optional<QString> manualSiteMake(const std::optional<QString>& make);

// The manual lookup address: the manual site (the default one when `manualSite`
// is blank), then the site's make page and, with a year, that year's page.
QString manualAddress(const QString& manualSite, const std::optional<QString>& make,
                      std::optional<qint64> year);

// Opens the manual lookup address in the user's browser.
FileResult openManual(const QString& manualSite, const std::optional<QString>& make,
                      std::optional<qint64> year);
