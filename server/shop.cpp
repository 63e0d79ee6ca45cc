#include "shop.h"

#include "audit.h"
#include "rows.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace shop {

namespace {

const QList<QPair<QString, int>> kContactFields{{QStringLiteral("address"), limits::kLine}, {QStringLiteral("city_state_zip"), limits::kName},
                                                {QStringLiteral("phone"), limits::kPhone},  {QStringLiteral("email"), limits::kEmail},
                                                {QStringLiteral("website"), limits::kLine}, {QStringLiteral("tagline"), limits::kLine}};
constexpr qsizetype kMaxLogoBytes = 5 * 1024 * 1024;

} // namespace

Result<QJsonObject> get(Database &db, const Session &who)
{
    auto q = db.run(QStringLiteral("SELECT id, name, address, city_state_zip, phone, email, website, tagline, setup_completed, terms, "
                                   "CASE WHEN logo IS NULL THEN 0 ELSE 1 END AS has_logo FROM shops WHERE id = ?"),
                    {who.shopId});
    if (!q)
        return storageFault();
    if (!q->next())
        return Fault{http::NotFound, QStringLiteral("This shop no longer exists.")};
    QJsonObject o = jsonRow(*q);
    toBool(o, {QStringLiteral("setup_completed"), QStringLiteral("has_logo")});
    o.insert(QStringLiteral("terms"), QJsonDocument::fromJson(q->value(QStringLiteral("terms")).toString().toUtf8()).array());
    return o;
}

Result<QJsonObject> update(Database &db, const Session &who, Fields &body)
{
    const QString name = body.requiredText(QStringLiteral("name"), QStringLiteral("Shop name"), limits::kName).trimmed();
    QVariantList args{name};
    for (const auto &[field, maxLength] : kContactFields)
        args << body.text(field, maxLength);
    if (!body.ok())
        return body.fault();
    args << who.shopId;
    if (!db.run(QStringLiteral("UPDATE shops SET name = ?, address = ?, city_state_zip = ?, phone = ?, email = ?, website = ?, tagline = ? "
                               "WHERE id = ?"),
                args)
        || !audit(db, who, QStringLiteral("update"), QStringLiteral("shop"), who.shopId, QStringLiteral("Edited the shop details")))
        return storageFault();
    return get(db, who);
}

Result<QJsonObject> setTerms(Database &db, const Session &who, Fields &body)
{
    QJsonArray terms;
    for (const QJsonValue &v : body.list(QStringLiteral("terms"), limits::kTermsSections)) {
        if (!v.isObject()) {
            body.fail(QStringLiteral("Each of terms must be an object."));
            break;
        }
        Fields f(v.toObject());
        const QString heading = f.textOr(QStringLiteral("heading"), limits::kLine);
        const QString text = f.textOr(QStringLiteral("body"), limits::kLongText);
        if (!f.ok()) {
            body.fail(QStringLiteral("A terms section is not valid: %1").arg(f.fault().message));
            break;
        }
        terms.append(QJsonObject{{QStringLiteral("heading"), heading}, {QStringLiteral("body"), text}});
    }
    if (!body.ok())
        return body.fault();
    if (!db.run(QStringLiteral("UPDATE shops SET terms = ? WHERE id = ?"),
                {QString::fromUtf8(QJsonDocument(terms).toJson(QJsonDocument::Compact)), who.shopId})
        || !audit(db, who, QStringLiteral("update"), QStringLiteral("shop"), who.shopId,
                  QStringLiteral("Saved %1 terms sections").arg(terms.size())))
        return storageFault();
    return get(db, who);
}

Done markSetupComplete(Database &db, const Session &who)
{
    if (!db.run(QStringLiteral("UPDATE shops SET setup_completed = 1 WHERE id = ?"), {who.shopId})
        || !audit(db, who, QStringLiteral("update"), QStringLiteral("shop"), who.shopId, QStringLiteral("Finished the first-run setup")))
        return storageFault();
    return done();
}

Result<Logo> logo(Database &db, const Session &who)
{
    auto q = db.run(QStringLiteral("SELECT logo, logo_mime FROM shops WHERE id = ?"), {who.shopId});
    if (!q)
        return storageFault();
    if (!q->next() || q->value(0).isNull())
        return Fault{http::NotFound, QStringLiteral("The shop has no logo.")};
    return Logo{q->value(0).toByteArray(), q->value(1).toString().toLatin1()};
}

Done setLogo(Database &db, const Session &who, Fields &body)
{
    const QString data = body.requiredText(QStringLiteral("data"), QStringLiteral("data"), limits::kLogo);
    const QString mime = body.choice(QStringLiteral("mime"), {QStringLiteral("image/png"), QStringLiteral("image/jpeg")}, QStringLiteral("image/png"));
    if (!body.ok())
        return body.fault();
    const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return Fault{http::BadRequest, QStringLiteral("The logo is not valid Base64.")};
    if (decoded.decoded.size() > kMaxLogoBytes)
        return Fault{http::TooLarge, QStringLiteral("The logo is too large (at most 5 MB).")};
    if (!db.run(QStringLiteral("UPDATE shops SET logo = ?, logo_mime = ? WHERE id = ?"), {decoded.decoded, mime, who.shopId})
        || !audit(db, who, QStringLiteral("update"), QStringLiteral("shop"), who.shopId, QStringLiteral("Changed the logo")))
        return storageFault();
    return done();
}

Done removeLogo(Database &db, const Session &who)
{
    if (!db.run(QStringLiteral("UPDATE shops SET logo = NULL, logo_mime = NULL WHERE id = ?"), {who.shopId})
        || !audit(db, who, QStringLiteral("update"), QStringLiteral("shop"), who.shopId, QStringLiteral("Removed the logo")))
        return storageFault();
    return done();
}

Result<QJsonObject> settings(Database &db, const Session &who)
{
    auto rate = db.scalar(QStringLiteral("SELECT labor_rate_cents FROM shops WHERE id = ?"), {who.shopId});
    if (!rate)
        return storageFault();
    return QJsonObject{{QStringLiteral("labor_rate"), toDollars(rate->toLongLong())}};
}

Result<QJsonObject> updateSettings(Database &db, const Session &who, Fields &body)
{
    const QVariant rate = body.money(QStringLiteral("labor_rate"));
    if (body.ok() && !rate.isValid())
        body.fail(QStringLiteral("labor_rate is required."));
    if (!body.ok())
        return body.fault();
    if (!db.run(QStringLiteral("UPDATE shops SET labor_rate_cents = ? WHERE id = ?"), {rate.toLongLong(), who.shopId})
        || !audit(db, who, QStringLiteral("update"), QStringLiteral("shop_settings"), who.shopId,
                  QStringLiteral("Labor rate set to %1 per hour").arg(toDollars(rate.toLongLong()), 0, 'f', 2)))
        return storageFault();
    return settings(db, who);
}

} // namespace shop
