#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct ShopTerm
{
    QString heading{};
    QString body{};

    QJsonObject toJson() const;
    static ShopTerm fromJson(const QJsonValue& value);
    bool operator==(const ShopTerm&) const = default;
};

// The signed-in user's shop. A default Shop is the empty shop.
struct Shop
{
    qint64 id = 0;
    QString name{};
    std::optional<QString> address{};
    std::optional<QString> city_state_zip{};
    std::optional<QString> phone{};
    std::optional<QString> email{};
    std::optional<QString> website{};
    std::optional<QString> tagline{};
    bool has_logo = false;
    bool setup_completed = true;
    QList<ShopTerm> terms{};

    QJsonObject toJson() const;
    static Shop fromJson(const QJsonValue& value);
    bool operator==(const Shop&) const = default;
};

Shop normShop(const QJsonValue& value);
// Tagline, address, city/state/zip and phone, those present, joined by " · ".
QString shopContactLine(const Shop& shop);
