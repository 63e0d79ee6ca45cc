/*
 * Holds the decisions behind editing a shop as free functions that keep no state. Text moves in
 * and out of a Shop through shopFieldText and setShopFieldText; the comparisons read through the
 * former, and canSaveShopInfo rests on shopInfoChanges, which rests on shopDetailsDiffer. The
 * remaining functions reorder terms, word the prompts and check a typed labor rate or a new
 * employee.
 */
#include "admin/shopinforules.h"

namespace {

// The optional member behind a field; the name is the one field that is always there.
template<class S>
auto member(S& shop, ShopField field) -> decltype(&shop.tagline)
{
    // Name yields null, so callers must handle it before dereferencing the result. Deducing S
    // carries constness through: a const Shop gives a pointer to a const optional.
    switch (field) {
    case ShopField::Name:
        return nullptr;
    case ShopField::Tagline:
        return &shop.tagline;
    case ShopField::Address:
        return &shop.address;
    case ShopField::CityStateZip:
        return &shop.city_state_zip;
    case ShopField::Phone:
        return &shop.phone;
    case ShopField::Email:
        return &shop.email;
    case ShopField::Website:
        return &shop.website;
    }
    return nullptr;
}

// Compares the text form, so an absent tagline and an empty one count as equal.
bool fieldsDiffer(const Shop& edited, const Shop& saved, const QList<ShopField>& fields)
{
    for (ShopField field : fields) {
        if (shopFieldText(edited, field) != shopFieldText(saved, field))
            return true;
    }
    return false;
}

} // namespace

QList<ShopField> shopDetailFields()
{
    return {ShopField::Name,  ShopField::Tagline, ShopField::Address, ShopField::CityStateZip,
            ShopField::Phone, ShopField::Email,   ShopField::Website};
}

QString shopFieldLabel(ShopField field)
{
    switch (field) {
    case ShopField::Name:
        return QStringLiteral("Shop name");
    case ShopField::Tagline:
        return QStringLiteral("Tagline");
    case ShopField::Address:
        return QStringLiteral("Street address");
    case ShopField::CityStateZip:
        return QStringLiteral("City, state, ZIP");
    case ShopField::Phone:
        return QStringLiteral("Phone");
    case ShopField::Email:
        return QStringLiteral("Email");
    case ShopField::Website:
        return QStringLiteral("Website");
    }
    return {};
}

QString shopFieldText(const Shop& shop, ShopField field)
{
    if (field == ShopField::Name)
        return shop.name;
    return member(shop, field)->value_or(QString());
}

void setShopFieldText(Shop& shop, ShopField field, const QString& text)
{
    // The name is a plain string, so clearing it leaves an empty string where the other fields
    // become nullopt.
    if (field == ShopField::Name) {
        shop.name = text;
        return;
    }
    *member(shop, field) = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

bool shopDetailsDiffer(const Shop& edited, const Shop& saved)
{
    return fieldsDiffer(edited, saved, shopDetailFields());
}

bool setupShopStepDiffers(const Shop& edited, const Shop& saved)
{
    QList<ShopField> fields = shopDetailFields();
    fields.removeOne(ShopField::Website);
    return fieldsDiffer(edited, saved, fields);
}

ShopInfoChanges shopInfoChanges(const Shop& edited, const Shop& saved)
{
    // Terms are compared in order, so swapping two different sections already counts as a change.
    return {.details = shopDetailsDiffer(edited, saved), .terms = edited.terms != saved.terms};
}

bool canSaveShopInfo(const Shop& edited, const Shop& saved)
{
    // Trimming serves the emptiness check alone: a name of spaces blocks saving, while a trailing
    // space added to a name still counts as a change.
    return !edited.name.trimmed().isEmpty() && shopInfoChanges(edited, saved).any();
}

ShopTerm newTermsSection(const QList<ShopTerm>& terms)
{
    // The number comes from the count, not from the existing headings: three sections give "4. ".
    return ShopTerm{.heading = QStringLiteral("%1. ").arg(terms.size() + 1), .body = {}};
}

QList<ShopTerm> movedTermsSection(QList<ShopTerm> terms, qsizetype index, int direction)
{
    // Moving index 0 by -1 gives -1 here, so the list is returned as it came.
    const qsizetype other = index + direction;
    if (index < 0 || index >= terms.size() || other < 0 || other >= terms.size())
        return terms;
    terms.swapItemsAt(index, other);
    return terms;
}

QString deleteShopWarning(const QString& name)
{
    return QStringLiteral("Permanently deletes %1 and everything in it: work orders, customers, vehicles, employees, "
                          "files and settings. This can't be undone.")
        .arg(name.isEmpty() ? QStringLiteral("this shop") : name);
}

QString deleteShopTitle(const QString& name)
{
    return QStringLiteral("Delete %1?").arg(name.isEmpty() ? QStringLiteral("shop") : name);
}

QString setupWelcomeLine(const QString& name)
{
    return QStringLiteral("Let's get %1 set up. It takes a few minutes, and you can change everything later.")
        .arg(name.isEmpty() ? QStringLiteral("your shop") : name);
}

std::optional<double> laborRateToStore(std::optional<double> typed, bool blank, double current)
{
    // Zero can be stored: with a current rate of 95, typing 0 returns 0, while typing 95 returns
    // none.
    if (blank || !typed || *typed < 0 || *typed == current)
        return std::nullopt;
    return typed;
}

bool canAddEmployee(const NewEmployee& employee)
{
    // The password is not trimmed, so spaces count towards its 8 characters.
    return !employee.first_name.trimmed().isEmpty() && !employee.last_name.trimmed().isEmpty()
           && !employee.email.trimmed().isEmpty() && employee.password.size() >= 8;
}
