#include "fields.h"
#include "routes.h"
#include "vindecoder.h"

void addVinRoutes(Router &router, VinDecoder &decoder)
{
    // Everyone who may add a vehicle may decode its VIN; signing in keeps the outside decoder
    // from being anyone's free proxy.
    router.addDeferred(QStringLiteral("POST"), QStringLiteral("/vehicles/decode-vin"), [&decoder](Request &r, Respond respond, const Workers &) {
        Fields f(r.body.toObject());
        const QString vin = f.requiredText(QStringLiteral("vin"), QStringLiteral("A VIN"), limits::kVin);
        if (!f.ok()) {
            respond(Reply::from(f.fault()));
            return;
        }
        decoder.decode(vin, [respond](const Result<QJsonObject> &decoded) { respond(answer(decoded)); });
    });
}
