#pragma once

#include "admin/reportfigures.h"
#include "records/reports.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The Reports screen's figures as a CSV file (RFC 4180: comma separated, CRLF line ends,
// fields quoted when they hold a comma, a quote or a line break, quotes doubled).

// A text cell. One that starts with = + - @, a tab or a carriage return gets a leading
// apostrophe, so that a spreadsheet shows it instead of running it as a formula.
QString csvText(const QString& text);
// A number cell: never neutralised, so a negative amount stays a number.
QString csvNumber(double value, int decimals = 2);
QString csvInteger(qint64 value);
// Cells already made with csvText or csvNumber, as one line with its CRLF.
QString csvLine(const QStringList& cells);

// What the inspection panel holds when the file is written.
struct ReportInspectionsShown {
    std::optional<QList<TechnicianStats>> rows; // none until an answer came
    QString failure;                            // the panel's failure text, when it shows one
    int months = 6;                             // the period the rows cover
};

QByteArray reportCsv(const ReportFigures& figures, const ReportSettings& settings,
                     const ReportInspectionsShown& inspections, const QDate& today);
// "tavrel-report-2026-12-18.csv"
QString reportCsvFileName(const QDate& today);
