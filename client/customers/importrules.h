#pragma once

#include "records/customer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What the customer import decides, without any widget: reading the file, matching its columns
// to our fields, and the problems that keep a line out.

// One record of a CSV file and the line of the file it starts on (a quoted cell may hold
// line breaks, so records and lines differ).
struct CsvRecord {
    int line = 0;
    QStringList cells;

    bool operator==(const CsvRecord&) const = default;
};

struct CsvFile {
    QList<CsvRecord> records; // the header first
    QString error;            // set when the file can't be read; records then hold what came before
};

// Reads CSV text: cells split by commas, records by CRLF, LF or CR; a quoted cell may hold
// commas, line breaks and doubled quotes. A UTF-8 byte-order mark is dropped. Blank lines are
// skipped. Safe to run on a worker.
CsvFile readCsv(const QByteArray& data);

// What a column of the file fills.
enum class ImportField {
    Ignore,
    FirstName,
    LastName,
    FullName, // split into first and last name
    Phone,
    Email,
    Address,
    Year,
    Make,
    Model,
    Vin,
    Plate,
};
// Every field in the order the drop-downs list them.
QList<ImportField> importFields();
// "First name", "Don't import", ...
QString importFieldLabel(ImportField field);

// The field a heading names ("E-mail Address" gives Email), or Ignore.
ImportField fieldForHeading(const QString& heading);
// One field per column, guessed from the headings; a field named twice fills only the first
// column, and a one-name column is ignored when first and last name have their own.
QList<ImportField> guessColumns(const QStringList& headings);

// "Smith, Ann" and "Ann Marie Smith": the last word is the last name; a single word is a first
// name.
struct SplitName {
    QString first;
    QString last;
    bool operator==(const SplitName&) const = default;
};
SplitName splitName(const QString& name);

// How phones and e-mails are compared: digits only, without the leading 1 of an 11-digit number;
// e-mails trimmed and lower-cased. Empty when there is nothing to compare. The server compares
// the same way.
QString phoneKey(const QString& phone);
QString emailKey(const QString& email);

enum class ImportProblem {
    MissingName,
    BadVin,
    BadYear,
    KnownCustomer, // a customer on file has the phone or e-mail
    RepeatedLine,  // an earlier line of the file has the phone or e-mail
};
QString importProblemText(ImportProblem problem);

// A line of the file as it will be sent.
struct ImportLine {
    int line = 0;
    QString firstName, lastName, phone, email, address;
    QString yearText; // as the file has it
    std::optional<int> year;
    QString make, model, vin, plate;
    QList<ImportProblem> problems;

    bool hasVehicle() const;
    bool isGood() const { return problems.isEmpty(); }
    bool operator==(const ImportLine&) const = default;
};

// The phone and e-mail keys of customers already on file.
struct KnownContacts {
    QSet<QString> phones;
    QSet<QString> emails;
};
template<class List>
KnownContacts knownContacts(const List& customers)
{
    KnownContacts known;
    for (const Customer& c : customers) {
        if (const QString k = phoneKey(c.phone.value_or(QString())); !k.isEmpty())
            known.phones.insert(k);
        if (const QString k = emailKey(c.email.value_or(QString())); !k.isEmpty())
            known.emails.insert(k);
    }
    return known;
}

// Why a VIN is refused, or nothing for a good one: 17 letters and digits without I, O or Q,
// and for vehicles made in North America (first character 1 to 5) the right check digit.
std::optional<QString> vinFault(const QString& vin);
// The check digit (position 9) the other characters of a 17-character VIN call for.
QChar vinCheckDigit(const QString& vin);

// The file's records after the header, read through the columns, each with its problems.
// latestYear: the newest model year accepted.
QList<ImportLine> importLines(const QList<CsvRecord>& records, const QList<ImportField>& columns, const KnownContacts& known,
                              int latestYear);
// The newest model year the server accepts: the year after next.
int latestImportYear();

// The request body of POST /import/customers: the good lines only.
QJsonObject importRequest(const QList<ImportLine>& lines);

struct ImportOutcome {
    int added = 0;
    int vehicles = 0;
    int skipped = 0;
    bool operator==(const ImportOutcome&) const = default;
};
ImportOutcome importOutcome(const QJsonObject& answer, int skippedHere);
// "Added 12 customers and 9 vehicles. Skipped 3 lines."
QString importOutcomeText(const ImportOutcome& outcome);

// "250 lines: 240 ready, 10 with problems that are skipped."
QString importSummary(const QList<ImportLine>& lines);
// The line's problems joined, or "Ready".
QString importProblemsText(const ImportLine& line);
// "2015 Honda Civic, VIN 1HGCM82633A004352, plate ABC 123"; empty without a vehicle.
QString importVehicleText(const ImportLine& line);
// What the column's drop-down is called: "Column “Phone”", or "Column 3" without a heading.
QString importColumnName(int column, const QString& heading);
