#include "vpic.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace vpic {

namespace {

struct Mapping {
    const char *theirs;
    const char *ours;
};

const Mapping kTexts[] = {
    {"Make", "make"},
    {"Model", "model"},
    {"Trim", "trim"},
    {"Series", "series"},
    {"BodyClass", "body_class"},
    {"DriveType", "drive_type"},
    {"TransmissionStyle", "transmission_style"},
    {"TransmissionSpeeds", "transmission_speeds"},
    {"EngineModel", "engine_model"},
    {"EngineCylinders", "cylinders"},
    {"FuelTypePrimary", "fuel_type"},
    {"EngineHP", "engine_brake_hp"},
};

// The value as trimmed text; empty for the decoder's ways of saying "nothing".
QString textOf(const QJsonValue &v)
{
    QString s;
    if (v.isString())
        s = v.toString().trimmed();
    else if (v.isDouble())
        s = QString::number(v.toDouble());
    if (s.compare(QLatin1String("Not Applicable"), Qt::CaseInsensitive) == 0 || s.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return QString();
    return s;
}

} // namespace

std::optional<QJsonObject> vehicleFields(const QByteArray &answer)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue results = doc.object().value(QLatin1String("Results"));
    if (!results.isArray() || results.toArray().isEmpty() || !results.toArray().first().isObject())
        return std::nullopt;
    const QJsonObject result = results.toArray().first().toObject();

    QJsonObject out;
    for (const Mapping &m : kTexts) {
        const QString value = textOf(result.value(QLatin1String(m.theirs)));
        if (!value.isEmpty())
            out.insert(QLatin1String(m.ours), value);
    }
    bool isYear = false;
    const int year = textOf(result.value(QLatin1String("ModelYear"))).toInt(&isYear);
    if (isYear && year > 0)
        out.insert(QStringLiteral("year"), year);
    // The decoder derives litres from cubic centimetres ("2.359737216"); one decimal is what a
    // badge or a parts catalogue says.
    const QString litres = textOf(result.value(QLatin1String("DisplacementL")));
    bool isNumber = false;
    const double l = litres.toDouble(&isNumber);
    if (isNumber && std::isfinite(l) && l > 0)
        out.insert(QStringLiteral("displacement_liters"), QString::number(l, 'f', 1));
    else if (!litres.isEmpty())
        out.insert(QStringLiteral("displacement_liters"), litres);
    return out;
}

} // namespace vpic
