#include "records/shop.h"

#include "records/list.h"
#include "records/values.h"

namespace {

const QLatin1String contactKeys[] = {
    QLatin1String("address"), QLatin1String("city_state_zip"), QLatin1String("phone"),
    QLatin1String("email"),   QLatin1String("website"),        QLatin1String("tagline"),
};

std::optional<QString> Shop::*const contactMembers[] = {
    &Shop::address, &Shop::city_state_zip, &Shop::phone,
    &Shop::email,   &Shop::website,        &Shop::tagline,
};

ShopTerm normShopTerm(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    return {strOr(o.value(QLatin1String("heading"))), strOr(o.value(QLatin1String("body")))};
}

} // namespace

QJsonObject ShopTerm::toJson() const
{
    return {{QLatin1String("heading"), heading}, {QLatin1String("body"), body}};
}

ShopTerm ShopTerm::fromJson(const QJsonValue& value)
{
    return normShopTerm(value);
}

Shop normShop(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    Shop s;
    s.id = intOf(o.value(QLatin1String("id")));
    s.name = strOr(o.value(QLatin1String("name")));
    for (int i = 0; i < 6; ++i)
        s.*contactMembers[i] = blankToNull(str(o.value(contactKeys[i])));
    s.has_logo = truthy(o.value(QLatin1String("has_logo")));
    const QJsonValue setup = o.value(QLatin1String("setup_completed"));
    s.setup_completed = setup.isUndefined() || truthy(setup);
    s.terms = normList(o.value(QLatin1String("terms")), normShopTerm);
    return s;
}

QJsonObject Shop::toJson() const
{
    QJsonObject o{
        {QLatin1String("id"), id},
        {QLatin1String("name"), name},
        {QLatin1String("has_logo"), has_logo},
        {QLatin1String("setup_completed"), setup_completed},
        {QLatin1String("terms"), toJsonArray(terms)},
    };
    for (int i = 0; i < 6; ++i)
        o.insert(contactKeys[i], jsonOrNull(this->*contactMembers[i]));
    return o;
}

Shop Shop::fromJson(const QJsonValue& value)
{
    // Unlike the normaliser, keeps blank contact texts: the cache holds what was edited.
    Shop s = normShop(value);
    const QJsonObject o = value.toObject();
    for (int i = 0; i < 6; ++i)
        s.*contactMembers[i] = str(o.value(contactKeys[i]));
    s.terms = listFromJson<ShopTerm>(o.value(QLatin1String("terms")));
    return s;
}

QString shopContactLine(const Shop& shop)
{
    QStringList parts;
    for (const auto& part : {shop.tagline, shop.address, shop.city_state_zip, shop.phone}) {
        if (part && !part->isEmpty())
            parts.append(*part);
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}
