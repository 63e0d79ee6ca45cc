#pragma once

#include "records/shop.h"

#include <QList>
#include <QString>

#include <optional>

// The rules of the Shop Info screen and the setup guide that need no widget.

// The details fields in the order they are shown, with their labels.
enum class ShopField { Name, Tagline, Address, CityStateZip, Phone, Email, Website };
QList<ShopField> shopDetailFields();
QString shopFieldLabel(ShopField field);
QString shopFieldText(const Shop& shop, ShopField field);
// Empty text is held as absent, the way the server sends it.
void setShopFieldText(Shop& shop, ShopField field, const QString& text);

// Whether any details field of `edited` differs from `saved`, an absent value counting as
// empty. The guide's shop step leaves the web site out: it has no field for it.
bool shopDetailsDiffer(const Shop& edited, const Shop& saved);
bool setupShopStepDiffers(const Shop& edited, const Shop& saved);

// What Save stores: the details and the terms each only when they changed.
struct ShopInfoChanges {
    bool details = false;
    bool terms = false;
    bool any() const { return details || terms; }
};
ShopInfoChanges shopInfoChanges(const Shop& edited, const Shop& saved);
// Save needs a shop name and something to store.
bool canSaveShopInfo(const Shop& edited, const Shop& saved);

// A section appended to `terms`: its number and ". " as heading, no body.
ShopTerm newTermsSection(const QList<ShopTerm>& terms);
// The section at `index` swapped with its neighbour above (-1) or below (+1); unchanged when
// there is none.
QList<ShopTerm> movedTermsSection(QList<ShopTerm> terms, qsizetype index, int direction);

// "Permanently deletes {name} …" and the delete dialog's title.
QString deleteShopWarning(const QString& name);
QString deleteShopTitle(const QString& name);
// The guide's welcome line.
QString setupWelcomeLine(const QString& name);

// The labor rate the guide's "Next" stores: none when the field is blank, below 0 or the
// rate already held.
std::optional<double> laborRateToStore(std::optional<double> typed, bool blank, double current);

// "Add Employee" needs both names, an e-mail and a password of 8 or more characters.
struct NewEmployee {
    QString first_name;
    QString last_name;
    QString email;
    QString role = QStringLiteral("technician");
    QString password;
};
bool canAddEmployee(const NewEmployee& employee);
