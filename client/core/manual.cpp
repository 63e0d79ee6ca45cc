#include "core/manual.h"

#include <QHash>
#include <QUrl>

#include "core/defaults.h"

namespace {

// Common spellings that the reduced-name match below cannot find.
const QHash<QString, QString>& makeAliases()
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("DODGE"), QStringLiteral("Dodge and Ram")},
        {QStringLiteral("RAM"), QStringLiteral("Dodge and Ram")},
        {QStringLiteral("NISSAN"), QStringLiteral("Nissan-Datsun")},
        {QStringLiteral("DATSUN"), QStringLiteral("Nissan-Datsun")},
        {QStringLiteral("MERCEDES-BENZ"), QStringLiteral("Mercedes Benz")},
        {QStringLiteral("MERCEDES"), QStringLiteral("Mercedes Benz")},
        {QStringLiteral("AMC"), QStringLiteral("American Motors")},
        {QStringLiteral("VW"), QStringLiteral("Volkswagen")},
        {QStringLiteral("CHEVY"), QStringLiteral("Chevrolet")},
    };
    return aliases;
}

// Upper-case ASCII letters and digits only, so "Land-Rover" and "Land Rover" meet.
QString reduced(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name.toUpper()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            out.append(c);
    }
    return out;
}

// Like a browser's encodeURI: the characters an address may hold stay as they are.
QString encodeAsAddress(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "-_.!~*'();/?:@&=+$,#"));
}

} // namespace

const QStringList& manualSiteMakes()
{
    static const QStringList makes{
        QStringLiteral("Acura"), QStringLiteral("Alfa Romeo"), QStringLiteral("American Motors"),
        QStringLiteral("Audi"), QStringLiteral("Austin"), QStringLiteral("BMW"),
        QStringLiteral("Buick"), QStringLiteral("Cadillac"), QStringLiteral("Checker"),
        QStringLiteral("Chevrolet"), QStringLiteral("Chrysler"), QStringLiteral("Daewoo"),
        QStringLiteral("Daihatsu"), QStringLiteral("Dodge and Ram"), QStringLiteral("Eagle"),
        QStringLiteral("Fiat"), QStringLiteral("Ford"), QStringLiteral("Freightliner"),
        QStringLiteral("GMC"), QStringLiteral("General Motors"), QStringLiteral("Genesis"),
        QStringLiteral("Geo"), QStringLiteral("Honda"), QStringLiteral("Hummer"),
        QStringLiteral("Hyundai"), QStringLiteral("Infiniti"), QStringLiteral("International"),
        QStringLiteral("Isuzu"), QStringLiteral("Jaguar"), QStringLiteral("Jeep"),
        QStringLiteral("Kia"), QStringLiteral("Lancia"), QStringLiteral("Land Rover"),
        QStringLiteral("Lexus"), QStringLiteral("Lincoln"), QStringLiteral("MG"),
        QStringLiteral("Mazda"), QStringLiteral("Mercedes Benz"), QStringLiteral("Mercury"),
        QStringLiteral("Merkur"), QStringLiteral("Mini"), QStringLiteral("Mitsubishi"),
        QStringLiteral("Nissan-Datsun"), QStringLiteral("Oldsmobile"), QStringLiteral("Opel"),
        QStringLiteral("Peugeot"), QStringLiteral("Plymouth"), QStringLiteral("Pontiac"),
        QStringLiteral("Porsche"), QStringLiteral("Renault"), QStringLiteral("Rivian"),
        QStringLiteral("SRT"), QStringLiteral("Saab"), QStringLiteral("Saturn"),
        QStringLiteral("Scion"), QStringLiteral("Smart"), QStringLiteral("Sterling"),
        QStringLiteral("Subaru"), QStringLiteral("Suzuki"), QStringLiteral("Tesla"),
        QStringLiteral("Toyota"), QStringLiteral("Triumph"), QStringLiteral("UD"),
        QStringLiteral("VinFast"), QStringLiteral("Volkswagen"), QStringLiteral("Volvo"),
        QStringLiteral("Workhorse"), QStringLiteral("Yugo"), QStringLiteral("ZAP"),
    };
    return makes;
}

std::optional<QString> manualSiteMake(const std::optional<QString>& make)
{
    if (!make)
        return std::nullopt;
    // Trimmed so a stray space typed after the make still finds its alias.
    const QString typed = make->trimmed();
    if (typed.isEmpty())
        return std::nullopt;

    const auto alias = makeAliases().constFind(typed.toUpper());
    if (alias != makeAliases().cend())
        return *alias;

    const QString key = reduced(typed);
    if (key.isEmpty())
        return std::nullopt;
    for (const QString& name : manualSiteMakes()) {
        if (reduced(name) == key)
            return name;
    }
    return std::nullopt;
}

QString manualAddress(const QString& manualSite, const std::optional<QString>& make,
                      std::optional<qint64> year)
{
    QString base = manualSite.trimmed();
    if (base.isEmpty())
        base = kDefaultManualSite;
    if (!base.endsWith(u'/'))
        base.append(u'/');

    const std::optional<QString> siteMake = manualSiteMake(make);
    if (!siteMake)
        return base;

    QString address = base + encodeAsAddress(*siteMake) + u'/';
    if (year)
        address += QString::number(*year) + u'/';
    return address;
}

FileResult openManual(const QString& manualSite, const std::optional<QString>& make,
                      std::optional<qint64> year)
{
    return openExternal(manualAddress(manualSite, make, year));
}
