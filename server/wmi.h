#pragma once

#include <QString>

#include <optional>

// The make a VIN's world manufacturer identifier (its first characters) stands for.
namespace wmi {

// The make's everyday name ("Honda", "Mercedes-Benz"), or an empty text when the identifier is
// not one we know. modelYear lets the Chrysler-group identifiers shared by several makes since
// 2011 be told apart by position 5.
QString makeOf(const QString &vin, std::optional<int> modelYear);

// Our spelling of a make named by another source ("HONDA" -> "Honda"), or the name unchanged
// when it is not one of ours.
QString ourSpelling(const QString &make);

} // namespace wmi
