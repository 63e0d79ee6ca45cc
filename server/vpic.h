#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

// The answer of a decoder that speaks the public vPIC "DecodeVinValues" JSON form
// ({"Results":[{"Make": ..., "Model": ..., ...}]}), in our vehicle field names.
namespace vpic {

// The vehicle fields the answer holds (make, model, year, trim, series, body_class, ...); fields
// it leaves empty or marks "Not Applicable" are absent. nullopt when the text is not such an
// answer.
std::optional<QJsonObject> vehicleFields(const QByteArray &answer);

} // namespace vpic
