#pragma once

#include "records/vehicle.h"

#include <QJsonObject>
#include <QString>

// The client's half of decoding a VIN: what is sent, and how the answer changes the form.

// Shown, without asking the server, for anything but 17 characters.
inline const QString kVinLengthError = QStringLiteral("A VIN has 17 characters.");

// The VIN as it is sent and kept: trimmed and upper-cased.
QString normalisedVin(const QString& typed);
// Whether a normalised VIN may be sent; no rule beyond its length applies here.
bool isDecodableVin(const QString& vin);

// The form's vehicle after a decode: the VIN as sent; year, make and model only where the
// answer has a value (typed ones stay otherwise); every specification field as the answer
// has it, emptied where the answer has none.
Vehicle mergeDecodedVin(Vehicle vehicle, const QString& vin, const QJsonObject& answer);
// "Found: " and the year, make and model that are set.
QString decodeFoundMessage(const Vehicle& vehicle);
