#include "wmi.h"

#include <QHash>

namespace wmi {

namespace {

struct Entry {
    const char *code;
    const char *make;
};

// Three-character identifiers. A maker's plants abroad have their own (3VW is Volkswagen de
// Mexico), and one maker often holds several, one per kind of vehicle.
const Entry kThree[] = {
    // Honda and Acura
    {"1HG", "Honda"}, {"1HF", "Honda"}, {"19X", "Honda"}, {"2HG", "Honda"}, {"2HK", "Honda"}, {"2HJ", "Honda"},
    {"3HG", "Honda"}, {"3CZ", "Honda"}, {"5FN", "Honda"}, {"5FP", "Honda"}, {"5J6", "Honda"}, {"4S6", "Honda"},
    {"JHM", "Honda"}, {"JHL", "Honda"}, {"JH2", "Honda"}, {"SHH", "Honda"}, {"SHS", "Honda"},
    {"19U", "Acura"}, {"JH4", "Acura"}, {"2HN", "Acura"}, {"5J8", "Acura"},
    // Toyota, Lexus, Scion
    {"JT2", "Toyota"}, {"JT3", "Toyota"}, {"JT4", "Toyota"}, {"JT5", "Toyota"}, {"JTD", "Toyota"}, {"JTE", "Toyota"},
    {"JTF", "Toyota"}, {"JTM", "Toyota"}, {"JTN", "Toyota"}, {"1NX", "Toyota"}, {"2T1", "Toyota"}, {"2T3", "Toyota"},
    {"4T1", "Toyota"}, {"4T3", "Toyota"}, {"4T4", "Toyota"}, {"5TB", "Toyota"}, {"5TD", "Toyota"}, {"5TE", "Toyota"},
    {"5TF", "Toyota"}, {"3TM", "Toyota"}, {"3TY", "Toyota"}, {"7MU", "Toyota"}, {"SB1", "Toyota"}, {"VNK", "Toyota"},
    {"MR0", "Toyota"}, {"NMT", "Toyota"},
    {"JTH", "Lexus"}, {"JTJ", "Lexus"}, {"JT6", "Lexus"}, {"JT8", "Lexus"}, {"2T2", "Lexus"}, {"58A", "Lexus"},
    {"JTK", "Scion"}, {"JTL", "Scion"},
    // Nissan, Infiniti, UD
    {"JN1", "Nissan"}, {"JN6", "Nissan"}, {"JN8", "Nissan"}, {"1N4", "Nissan"}, {"1N6", "Nissan"}, {"3N1", "Nissan"},
    {"3N6", "Nissan"}, {"3N8", "Nissan"}, {"5N1", "Nissan"}, {"4N2", "Nissan"}, {"KNM", "Nissan"}, {"SJN", "Nissan"},
    {"VSK", "Nissan"}, {"VNV", "Nissan"},
    {"JNK", "Infiniti"}, {"JNR", "Infiniti"}, {"5N3", "Infiniti"}, {"3PC", "Infiniti"},
    {"JNA", "UD"},
    // Mazda, Mitsubishi, Subaru, Suzuki, Isuzu, Daihatsu
    {"JM1", "Mazda"}, {"JM2", "Mazda"}, {"JM3", "Mazda"}, {"JMZ", "Mazda"}, {"1YV", "Mazda"}, {"4F2", "Mazda"},
    {"4F4", "Mazda"}, {"3MZ", "Mazda"}, {"3MV", "Mazda"}, {"3MD", "Mazda"}, {"7MM", "Mazda"},
    {"JA3", "Mitsubishi"}, {"JA4", "Mitsubishi"}, {"JA7", "Mitsubishi"}, {"JMB", "Mitsubishi"}, {"JMY", "Mitsubishi"},
    {"4A3", "Mitsubishi"}, {"4A4", "Mitsubishi"}, {"ML3", "Mitsubishi"}, {"JL6", "Mitsubishi"}, {"JL7", "Mitsubishi"},
    {"JW6", "Mitsubishi"},
    {"JF1", "Subaru"}, {"JF2", "Subaru"}, {"4S3", "Subaru"}, {"4S4", "Subaru"},
    {"JS1", "Suzuki"}, {"JS2", "Suzuki"}, {"JS3", "Suzuki"}, {"JS4", "Suzuki"}, {"2S2", "Suzuki"}, {"2S3", "Suzuki"},
    {"KL5", "Suzuki"}, {"TSM", "Suzuki"}, {"MA3", "Suzuki"},
    {"JAA", "Isuzu"}, {"JAB", "Isuzu"}, {"JAC", "Isuzu"}, {"JAL", "Isuzu"}, {"4S1", "Isuzu"}, {"4S2", "Isuzu"},
    {"1GG", "Isuzu"}, {"4NU", "Isuzu"},
    {"JDA", "Daihatsu"},
    // Hyundai, Kia, Genesis, Daewoo
    {"KMH", "Hyundai"}, {"KM8", "Hyundai"}, {"KMF", "Hyundai"}, {"5NP", "Hyundai"}, {"5NM", "Hyundai"}, {"5NT", "Hyundai"},
    {"2HM", "Hyundai"}, {"MAL", "Hyundai"}, {"TMA", "Hyundai"}, {"NLH", "Hyundai"},
    {"KNA", "Kia"}, {"KNC", "Kia"}, {"KND", "Kia"}, {"5XX", "Kia"}, {"5XY", "Kia"}, {"3KP", "Kia"}, {"U5Y", "Kia"},
    {"U6Y", "Kia"},
    {"KMT", "Genesis"},
    {"KLA", "Daewoo"},
    // General Motors
    {"1G1", "Chevrolet"}, {"1GA", "Chevrolet"}, {"1GB", "Chevrolet"}, {"1GC", "Chevrolet"}, {"1GN", "Chevrolet"},
    {"2G1", "Chevrolet"}, {"2GB", "Chevrolet"}, {"2GC", "Chevrolet"}, {"2GN", "Chevrolet"}, {"3G1", "Chevrolet"},
    {"3GC", "Chevrolet"}, {"3GN", "Chevrolet"}, {"KL1", "Chevrolet"}, {"KL7", "Chevrolet"}, {"KL8", "Chevrolet"},
    {"6G1", "Chevrolet"}, {"6G3", "Chevrolet"}, {"8AG", "Chevrolet"}, {"9BG", "Chevrolet"},
    {"1GT", "GMC"}, {"1GK", "GMC"}, {"1GD", "GMC"}, {"1GJ", "GMC"}, {"2GT", "GMC"}, {"2GK", "GMC"}, {"3GT", "GMC"},
    {"3GK", "GMC"},
    {"1G4", "Buick"}, {"2G4", "Buick"}, {"KL4", "Buick"}, {"LRB", "Buick"}, {"5GA", "Buick"},
    {"1G6", "Cadillac"}, {"1GY", "Cadillac"}, {"3GY", "Cadillac"},
    {"1G2", "Pontiac"}, {"2G2", "Pontiac"}, {"3G2", "Pontiac"}, {"3G7", "Pontiac"}, {"5Y2", "Pontiac"}, {"6G2", "Pontiac"},
    {"KL2", "Pontiac"}, {"1GM", "Pontiac"},
    {"1G3", "Oldsmobile"}, {"2G3", "Oldsmobile"}, {"1GH", "Oldsmobile"},
    {"1G8", "Saturn"}, {"5GZ", "Saturn"}, {"3GS", "Saturn"}, {"W08", "Saturn"},
    {"5GR", "Hummer"}, {"5GT", "Hummer"}, {"137", "Hummer"},
    {"2C1", "Geo"}, {"2CN", "Geo"}, {"1Y1", "Geo"}, {"J81", "Geo"},
    // Ford
    {"1FA", "Ford"}, {"1FB", "Ford"}, {"1FC", "Ford"}, {"1FD", "Ford"}, {"1FM", "Ford"}, {"1FT", "Ford"}, {"1ZV", "Ford"},
    {"2FA", "Ford"}, {"2FM", "Ford"}, {"2FT", "Ford"}, {"3FA", "Ford"}, {"3FE", "Ford"}, {"3FM", "Ford"}, {"3FT", "Ford"},
    {"NM0", "Ford"}, {"WF0", "Ford"}, {"SFA", "Ford"}, {"MAJ", "Ford"}, {"KNJ", "Ford"}, {"6FP", "Ford"},
    {"1LN", "Lincoln"}, {"2LN", "Lincoln"}, {"3LN", "Lincoln"}, {"2LM", "Lincoln"}, {"5LM", "Lincoln"}, {"5LT", "Lincoln"},
    {"1ME", "Mercury"}, {"2ME", "Mercury"}, {"3ME", "Mercury"}, {"4M2", "Mercury"}, {"2MR", "Mercury"},
    {"WF1", "Merkur"},
    // Chrysler group (the shared 2011-on identifiers are in kByPosition5 too)
    {"1C3", "Chrysler"}, {"2C3", "Chrysler"}, {"1C4", "Chrysler"}, {"2C4", "Chrysler"}, {"3C4", "Chrysler"},
    {"1C8", "Chrysler"}, {"2C8", "Chrysler"}, {"3C8", "Chrysler"}, {"1A8", "Chrysler"}, {"2A4", "Chrysler"},
    {"2A8", "Chrysler"}, {"3A4", "Chrysler"}, {"3A8", "Chrysler"}, {"3C3", "Fiat"},
    {"1B3", "Dodge"}, {"1B4", "Dodge"}, {"1B7", "Dodge"}, {"1D3", "Dodge"}, {"1D4", "Dodge"}, {"1D7", "Dodge"},
    {"1D8", "Dodge"}, {"2B3", "Dodge"}, {"2B4", "Dodge"}, {"2B7", "Dodge"}, {"2D4", "Dodge"}, {"2D8", "Dodge"},
    {"3B7", "Dodge"}, {"3D3", "Dodge"}, {"3D4", "Dodge"}, {"3D7", "Dodge"}, {"4B3", "Dodge"}, {"JB3", "Dodge"},
    {"JB7", "Dodge"},
    {"1C6", "Ram"}, {"3C6", "Ram"}, {"3C7", "Ram"},
    {"1J4", "Jeep"}, {"1J8", "Jeep"}, {"1JC", "Jeep"}, {"1JT", "Jeep"}, {"ZAC", "Jeep"},
    {"1P3", "Plymouth"}, {"1P4", "Plymouth"}, {"2P3", "Plymouth"}, {"2P4", "Plymouth"}, {"3P3", "Plymouth"},
    {"4P3", "Plymouth"}, {"JP3", "Plymouth"},
    {"2E3", "Eagle"}, {"4E3", "Eagle"}, {"JE3", "Eagle"},
    {"1AM", "AMC"},
    {"1XM", "Renault"},
    // Trucks and chassis
    {"1FU", "Freightliner"}, {"1FV", "Freightliner"}, {"3AK", "Freightliner"}, {"4UZ", "Freightliner"},
    {"1HT", "International"}, {"1HS", "International"}, {"1HV", "International"}, {"3HA", "International"},
    {"3HS", "International"}, {"3HT", "International"},
    {"2FZ", "Sterling"},
    {"5B4", "Workhorse"},
    // Electric makers
    {"5YJ", "Tesla"}, {"7SA", "Tesla"}, {"7G2", "Tesla"}, {"LRW", "Tesla"}, {"XP7", "Tesla"},
    {"7FC", "Rivian"}, {"7PD", "Rivian"},
    {"RLL", "VinFast"},
    // Germany
    {"WVW", "Volkswagen"}, {"WVG", "Volkswagen"}, {"WV1", "Volkswagen"}, {"WV2", "Volkswagen"}, {"WV3", "Volkswagen"},
    {"1VW", "Volkswagen"}, {"1V2", "Volkswagen"}, {"3VW", "Volkswagen"}, {"3VV", "Volkswagen"}, {"9BW", "Volkswagen"},
    {"2V4", "Volkswagen"}, {"2V8", "Volkswagen"}, {"AAV", "Volkswagen"},
    {"WAU", "Audi"}, {"WA1", "Audi"}, {"WUA", "Audi"}, {"TRU", "Audi"},
    {"WBA", "BMW"}, {"WBS", "BMW"}, {"WBX", "BMW"}, {"WBY", "BMW"}, {"WB1", "BMW"}, {"5UX", "BMW"}, {"5YM", "BMW"},
    {"4US", "BMW"},
    {"WMW", "Mini"}, {"WMZ", "Mini"},
    {"WDB", "Mercedes-Benz"}, {"WDC", "Mercedes-Benz"}, {"WDD", "Mercedes-Benz"}, {"WDF", "Mercedes-Benz"},
    {"WD3", "Mercedes-Benz"}, {"WD4", "Mercedes-Benz"}, {"W1K", "Mercedes-Benz"}, {"W1N", "Mercedes-Benz"},
    {"W1V", "Mercedes-Benz"}, {"W1W", "Mercedes-Benz"}, {"W1X", "Mercedes-Benz"}, {"W1Y", "Mercedes-Benz"},
    {"4JG", "Mercedes-Benz"}, {"55S", "Mercedes-Benz"},
    {"WME", "Smart"},
    {"WP0", "Porsche"}, {"WP1", "Porsche"},
    {"W0L", "Opel"}, {"W0V", "Opel"},
    // Rest of Europe
    {"ZFA", "Fiat"}, {"ZFB", "Fiat"}, {"ZAR", "Alfa Romeo"}, {"ZAS", "Alfa Romeo"}, {"ZLA", "Lancia"},
    {"VF1", "Renault"}, {"VF2", "Renault"}, {"VF6", "Renault"}, {"93Y", "Renault"},
    {"VF3", "Peugeot"}, {"VR3", "Peugeot"}, {"8AD", "Peugeot"},
    {"YV1", "Volvo"}, {"YV2", "Volvo"}, {"YV3", "Volvo"}, {"YV4", "Volvo"}, {"7JR", "Volvo"}, {"LVY", "Volvo"},
    {"LYV", "Volvo"},
    {"YS3", "Saab"}, {"5S3", "Saab"}, {"JF4", "Saab"},
    {"SAJ", "Jaguar"}, {"SAD", "Jaguar"}, {"SAL", "Land Rover"},
    {"SAA", "Austin"}, {"SAX", "Sterling"}, {"SAT", "Triumph"}, {"SMT", "Triumph"},
    {"LSJ", "MG"},
    {"VX1", "Yugo"},
};

// Two-character identifiers held by one maker as a whole: the fall-back when the third
// character names a plant or kind we do not list.
const Entry kTwo[] = {
    {"1G", "General Motors"}, {"2G", "General Motors"}, {"3G", "General Motors"},
    {"1F", "Ford"}, {"3F", "Ford"}, {"4V", "Volvo"},
};

// Since the 2011 model year the Chrysler group's shared identifiers name the make at position 5.
const char *const kByPosition5[] = {"1C3", "1C4", "1C6", "2C3", "2C4", "3C3", "3C4", "3C6", "3C7", "ZAC", "ZFB"};

QString makeAtPosition5(QChar c)
{
    switch (c.unicode()) {
    case 'C': return QStringLiteral("Chrysler");
    case 'D': return QStringLiteral("Dodge");
    case 'J': return QStringLiteral("Jeep");
    case 'R': return QStringLiteral("Ram");
    case 'F': return QStringLiteral("Fiat");
    default: return QString();
    }
}

// Upper-case letters and digits only, so that "MERCEDES-BENZ" and "Mercedes Benz" meet.
QString reduced(const QString &name)
{
    QString out;
    for (const QChar c : name.toUpper()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            out.append(c);
    }
    return out;
}

const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        for (const Entry &e : kThree)
            h.insert(QLatin1String(e.code), QLatin1String(e.make));
        for (const Entry &e : kTwo)
            h.insert(QLatin1String(e.code), QLatin1String(e.make));
        return h;
    }();
    return t;
}

const QHash<QString, QString> &spellings()
{
    static const QHash<QString, QString> s = [] {
        QHash<QString, QString> h;
        for (const QString &make : table())
            h.insert(reduced(make), make);
        return h;
    }();
    return s;
}

} // namespace

QString makeOf(const QString &vin, std::optional<int> modelYear)
{
    const QString three = vin.left(3);
    if (modelYear && *modelYear >= 2011 && vin.size() >= 5) {
        for (const char *code : kByPosition5) {
            if (three == QLatin1String(code)) {
                // The one model with a make of its own: the 2013-14 SRT Viper.
                if (three == QLatin1String("1C3") && vin.mid(4, 2) == QLatin1String("DE") && *modelYear <= 2014)
                    return QStringLiteral("SRT");
                const QString make = makeAtPosition5(vin.at(4));
                if (!make.isEmpty())
                    return make;
            }
        }
    }
    const auto found = table().constFind(three);
    if (found != table().cend())
        return *found;
    return table().value(vin.left(2));
}

QString ourSpelling(const QString &make)
{
    return spellings().value(reduced(make), make);
}

} // namespace wmi
