#include "customers/importrules.h"

#include "customers/vindecode.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>

namespace {

QString headingKey(const QString& heading)
{
    QString key;
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber())
            key.append(c);
    }
    return key;
}

const QHash<QString, ImportField>& headingFields()
{
    static const QHash<QString, ImportField> fields = [] {
        QHash<QString, ImportField> h;
        auto add = [&h](ImportField field, std::initializer_list<const char*> names) {
            for (const char* name : names)
                h.insert(QString::fromLatin1(name), field);
        };
        add(ImportField::FirstName, {"firstname", "first", "givenname", "fname", "forename"});
        add(ImportField::LastName, {"lastname", "last", "surname", "familyname", "lname"});
        add(ImportField::FullName, {"name", "fullname", "customer", "customername", "client", "clientname", "owner",
                                    "ownername", "contact", "contactname"});
        add(ImportField::Phone, {"phone", "phonenumber", "phoneno", "telephone", "tel", "mobile", "cell", "cellphone",
                                 "mobilephone", "homephone", "workphone"});
        add(ImportField::Email, {"email", "emailaddress", "mail"});
        add(ImportField::Address, {"address", "streetaddress", "street", "mailingaddress", "homeaddress"});
        add(ImportField::Year, {"year", "modelyear", "vehicleyear", "yr"});
        add(ImportField::Make, {"make", "manufacturer", "brand", "vehiclemake"});
        add(ImportField::Model, {"model", "vehiclemodel"});
        add(ImportField::Vin, {"vin", "vinnumber", "vehicleidentificationnumber"});
        add(ImportField::Plate, {"plate", "licenseplate", "licenceplate", "license", "licence", "platenumber", "plateno",
                                 "tag", "registration"});
        return h;
    }();
    return fields;
}

bool isVinCharacter(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return true;
    return c >= u'A' && c <= u'Z' && c != u'I' && c != u'O' && c != u'Q';
}

} // namespace

CsvFile readCsv(const QByteArray& data)
{
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    CsvFile file;
    CsvRecord record;
    QString cell;
    bool quoted = false;  // the cell began with a quote
    bool inQuotes = false;
    int line = 1;
    record.line = 1;
    auto endCell = [&] {
        record.cells.append(cell);
        cell.clear();
        quoted = false;
    };
    auto endRecord = [&] {
        endCell();
        // A blank line is no record.
        if (record.cells.size() > 1 || !record.cells.first().isEmpty())
            file.records.append(record);
        record = CsvRecord{line, {}};
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const bool crlf = c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n';
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < size && text.at(i + 1) == u'"') {
                    cell.append(c);
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else if (c == u'\r' || c == u'\n') {
                // Line breaks inside a cell are kept as LF, whatever the file uses.
                cell.append(QLatin1Char('\n'));
                ++line;
                if (crlf)
                    ++i;
            } else {
                cell.append(c);
            }
            continue;
        }
        if (c == u'"' && cell.isEmpty() && !quoted) {
            inQuotes = quoted = true;
        } else if (c == u',') {
            endCell();
        } else if (c == u'\r' || c == u'\n') {
            if (crlf)
                ++i;
            ++line;
            endRecord();
        } else {
            // A quote inside an unquoted cell, or text after a closing quote, is taken as it is.
            cell.append(c);
        }
    }
    if (inQuotes) {
        file.error = QStringLiteral("The file ends inside a quoted cell that starts on line %1.").arg(record.line);
        return file;
    }
    endRecord();
    return file;
}

QList<ImportField> importFields()
{
    return {ImportField::Ignore, ImportField::FirstName, ImportField::LastName, ImportField::FullName,
            ImportField::Phone,  ImportField::Email,     ImportField::Address,  ImportField::Year,
            ImportField::Make,   ImportField::Model,     ImportField::Vin,      ImportField::Plate};
}

QString importFieldLabel(ImportField field)
{
    switch (field) {
    case ImportField::Ignore: return QStringLiteral("Don't import");
    case ImportField::FirstName: return QStringLiteral("First name");
    case ImportField::LastName: return QStringLiteral("Last name");
    case ImportField::FullName: return QStringLiteral("Name (first and last)");
    case ImportField::Phone: return QStringLiteral("Phone");
    case ImportField::Email: return QStringLiteral("E-mail");
    case ImportField::Address: return QStringLiteral("Address");
    case ImportField::Year: return QStringLiteral("Vehicle year");
    case ImportField::Make: return QStringLiteral("Vehicle make");
    case ImportField::Model: return QStringLiteral("Vehicle model");
    case ImportField::Vin: return QStringLiteral("VIN");
    case ImportField::Plate: return QStringLiteral("License plate");
    }
    return {};
}

ImportField fieldForHeading(const QString& heading)
{
    return headingFields().value(headingKey(heading), ImportField::Ignore);
}

QList<ImportField> guessColumns(const QStringList& headings)
{
    QList<ImportField> columns;
    for (const QString& heading : headings) {
        const ImportField field = fieldForHeading(heading);
        columns.append(columns.contains(field) ? ImportField::Ignore : field);
    }
    if (columns.contains(ImportField::FirstName) || columns.contains(ImportField::LastName))
        std::replace(columns.begin(), columns.end(), ImportField::FullName, ImportField::Ignore);
    return columns;
}

SplitName splitName(const QString& name)
{
    const QString simple = name.simplified();
    const qsizetype comma = simple.indexOf(QLatin1Char(','));
    if (comma >= 0)
        return {simple.mid(comma + 1).trimmed(), simple.left(comma).trimmed()};
    const qsizetype space = simple.lastIndexOf(QLatin1Char(' '));
    if (space < 0)
        return {simple, QString()};
    return {simple.left(space), simple.mid(space + 1)};
}

QString phoneKey(const QString& phone)
{
    QString digits;
    for (const QChar c : phone) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    if (digits.size() == 11 && digits.startsWith(QLatin1Char('1')))
        digits.remove(0, 1);
    return digits;
}

QString emailKey(const QString& email)
{
    return email.trimmed().toLower();
}

QString importProblemText(ImportProblem problem)
{
    switch (problem) {
    case ImportProblem::MissingName: return QStringLiteral("No name");
    case ImportProblem::BadVin: return QStringLiteral("VIN is not valid");
    case ImportProblem::BadYear: return QStringLiteral("Year is not a model year");
    case ImportProblem::KnownCustomer: return QStringLiteral("Already a customer (same phone or e-mail)");
    case ImportProblem::RepeatedLine: return QStringLiteral("Repeats an earlier line (same phone or e-mail)");
    }
    return {};
}

bool ImportLine::hasVehicle() const
{
    return year.has_value() || !make.isEmpty() || !model.isEmpty() || !vin.isEmpty() || !plate.isEmpty();
}

QChar vinCheckDigit(const QString& vin)
{
    static const int weights[17] = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};
    // Letters count as the VIN standard sets out: A-H 1-8, J-R 1-9 without O and Q, S-Z 2-9.
    static const QLatin1String letterValues("12345678-12345-7-923456789");
    int sum = 0;
    for (int i = 0; i < 17 && i < vin.size(); ++i) {
        const QChar c = vin.at(i);
        const int value = c.isDigit() ? c.digitValue() : letterValues.at(c.unicode() - u'A').unicode() - u'0';
        sum += value * weights[i];
    }
    const int rest = sum % 11;
    return rest == 10 ? QLatin1Char('X') : QChar(u'0' + rest);
}

std::optional<QString> vinFault(const QString& vin)
{
    if (!isDecodableVin(vin))
        return kVinLengthError;
    for (const QChar c : vin) {
        if (!isVinCharacter(c))
            return QStringLiteral("A VIN holds only digits and the letters A-Z without I, O and Q.");
    }
    // Only vehicles made for North America must carry a check digit.
    if (vin.at(0) >= u'1' && vin.at(0) <= u'5' && vin.at(8) != vinCheckDigit(vin))
        return QStringLiteral("The VIN's check digit does not match; a character is probably mistyped.");
    return std::nullopt;
}

int latestImportYear()
{
    return QDate::currentDate().year() + 2;
}

QList<ImportLine> importLines(const QList<CsvRecord>& records, const QList<ImportField>& columns, const KnownContacts& known,
                              int latestYear)
{
    QList<ImportLine> lines;
    lines.reserve(records.size());
    QSet<QString> filePhones, fileEmails;
    for (const CsvRecord& record : records) {
        // Several columns may fill one field (street, city and zip into the address).
        QHash<ImportField, QStringList> values;
        for (int i = 0; i < columns.size() && i < record.cells.size(); ++i) {
            const QString value = record.cells.at(i).trimmed();
            if (columns.at(i) != ImportField::Ignore && !value.isEmpty())
                values[columns.at(i)].append(value);
        }
        auto value = [&values](ImportField field) {
            return values.value(field).join(field == ImportField::Address ? QStringLiteral(", ") : QStringLiteral(" "));
        };

        ImportLine line;
        line.line = record.line;
        line.firstName = value(ImportField::FirstName);
        line.lastName = value(ImportField::LastName);
        const SplitName split = splitName(value(ImportField::FullName));
        if (line.firstName.isEmpty() && line.lastName.isEmpty()) {
            line.firstName = split.first;
            line.lastName = split.last;
        }
        line.phone = value(ImportField::Phone);
        line.email = value(ImportField::Email);
        line.address = value(ImportField::Address);
        line.yearText = value(ImportField::Year);
        line.make = value(ImportField::Make);
        line.model = value(ImportField::Model);
        line.vin = normalisedVin(value(ImportField::Vin));
        line.plate = value(ImportField::Plate);

        if (line.firstName.isEmpty() && line.lastName.isEmpty())
            line.problems.append(ImportProblem::MissingName);
        if (!line.vin.isEmpty() && vinFault(line.vin))
            line.problems.append(ImportProblem::BadVin);
        if (!line.yearText.isEmpty()) {
            bool ok = false;
            const int year = line.yearText.toInt(&ok);
            if (ok && year >= 1900 && year <= latestYear)
                line.year = year;
            else
                line.problems.append(ImportProblem::BadYear);
        }
        const QString phone = phoneKey(line.phone);
        const QString email = emailKey(line.email);
        if ((!phone.isEmpty() && known.phones.contains(phone)) || (!email.isEmpty() && known.emails.contains(email)))
            line.problems.append(ImportProblem::KnownCustomer);
        else if ((!phone.isEmpty() && filePhones.contains(phone)) || (!email.isEmpty() && fileEmails.contains(email)))
            line.problems.append(ImportProblem::RepeatedLine);
        if (!phone.isEmpty())
            filePhones.insert(phone);
        if (!email.isEmpty())
            fileEmails.insert(email);
        lines.append(line);
    }
    return lines;
}

QJsonObject importRequest(const QList<ImportLine>& lines)
{
    auto textOrNull = [](const QString& s) { return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s); };
    QJsonArray out;
    for (const ImportLine& l : lines) {
        if (!l.isGood())
            continue;
        QJsonObject o{{QStringLiteral("line"), l.line},
                      {QStringLiteral("first_name"), l.firstName},
                      {QStringLiteral("last_name"), l.lastName},
                      {QStringLiteral("phone"), textOrNull(l.phone)},
                      {QStringLiteral("email"), textOrNull(l.email)},
                      {QStringLiteral("address"), textOrNull(l.address)},
                      {QStringLiteral("vehicle"), QJsonValue::Null}};
        if (l.hasVehicle())
            o.insert(QStringLiteral("vehicle"),
                     QJsonObject{{QStringLiteral("year"), l.year ? QJsonValue(*l.year) : QJsonValue(QJsonValue::Null)},
                                 {QStringLiteral("make"), textOrNull(l.make)},
                                 {QStringLiteral("model"), textOrNull(l.model)},
                                 {QStringLiteral("vin"), textOrNull(l.vin)},
                                 {QStringLiteral("plate"), textOrNull(l.plate)}});
        out.append(o);
    }
    return QJsonObject{{QStringLiteral("lines"), out}};
}

ImportOutcome importOutcome(const QJsonObject& answer, int skippedHere)
{
    return {answer.value(QLatin1String("added")).toInt(), answer.value(QLatin1String("vehicles")).toInt(),
            answer.value(QLatin1String("skipped")).toInt() + skippedHere};
}

QString importOutcomeText(const ImportOutcome& outcome)
{
    auto count = [](int n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
    };
    QString text = QStringLiteral("Added %1 and %2.").arg(count(outcome.added, "customer", "customers"),
                                                         count(outcome.vehicles, "vehicle", "vehicles"));
    if (outcome.skipped > 0)
        text += QStringLiteral(" Skipped %1.").arg(count(outcome.skipped, "line", "lines"));
    return text;
}

QString importSummary(const QList<ImportLine>& lines)
{
    const auto good = std::count_if(lines.begin(), lines.end(), [](const ImportLine& l) { return l.isGood(); });
    const qsizetype bad = lines.size() - good;
    QString text = QStringLiteral("%1 %2: %3 ready").arg(lines.size()).arg(lines.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines")).arg(good);
    if (bad > 0)
        text += QStringLiteral(", %1 with problems that %2 skipped").arg(bad).arg(bad == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    return text + QLatin1Char('.');
}

QString importProblemsText(const ImportLine& line)
{
    if (line.isGood())
        return QStringLiteral("Ready");
    QStringList texts;
    for (const ImportProblem p : line.problems)
        texts << importProblemText(p);
    return texts.join(QStringLiteral("; "));
}

QString importVehicleText(const ImportLine& line)
{
    QStringList title;
    if (!line.yearText.isEmpty())
        title << line.yearText;
    for (const QString& s : {line.make, line.model}) {
        if (!s.isEmpty())
            title << s;
    }
    QStringList parts;
    if (!title.isEmpty())
        parts << title.join(QLatin1Char(' '));
    if (!line.vin.isEmpty())
        parts << QStringLiteral("VIN %1").arg(line.vin);
    if (!line.plate.isEmpty())
        parts << QStringLiteral("plate %1").arg(line.plate);
    return parts.join(QStringLiteral(", "));
}

QString importColumnName(int column, const QString& heading)
{
    const QString h = heading.simplified();
    return h.isEmpty() ? QStringLiteral("Column %1").arg(column + 1) : QStringLiteral("Column “%1”").arg(h);
}
