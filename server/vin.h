#pragma once

#include "fault.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// What a VIN says by itself, without asking anyone: whether it is well formed, its model year
// and its make.
namespace vin {

// Trimmed and upper-cased, as VINs are compared and stored.
QString normalized(const QString &text);

// The check digit (position 9) the other sixteen characters call for: '0'-'9' or 'X'.
// Expects a well-formed VIN.
QChar expectedCheckDigit(const QString &vin);

// The model year from position 10. Position 7 tells the two 30-year cycles apart (a digit for
// 1980-2009, a letter for 2010-2039); a later-cycle year after latestYear falls back to the
// earlier cycle, since makers used letters at position 7 before 2010 too. nullopt when
// position 10 holds no year code.
std::optional<int> modelYear(const QString &vin, int latestYear);

// Checks the VIN and answers {vin, year, make} with what it tells; year and make are left out
// when unknown. Refuses (400, with a message for the user) a VIN of the wrong length, with
// characters a VIN never has, or, for North American VINs, a wrong check digit.
// latestYear: the newest model year on sale (next calendar year).
Result<QJsonObject> decodeOffline(const QString &text, int latestYear);

// Next calendar year: makers sell a model year from the autumn before.
int latestModelYear();

} // namespace vin
