/*
 * Writes the report figures as one CSV text, section after section, with a blank line between
 * them. Values first become cells through csvText, csvNumber or csvInteger, which settle escaping
 * and number format; csvLine then only joins them. The figures arrive finished, apart from the
 * completed count and the approval percentage, which are worked out here. The text is turned into
 * UTF-8 bytes once, at the end.
 */
#include "admin/reportcsv.h"

#include "records/format.h"
#include "records/labels.h"

#include <algorithm>
#include <cmath>

namespace {

// "(last 6 months)": no comma, so the figure names stay unquoted.
QString monthsLabel(int months)
{
    return QStringLiteral("(last %1 months)").arg(months);
}

// The calendar day of a time, in local time; empty when unreadable.
QString isoDay(const QString& time)
{
    // The time is moved to local time before its date is taken, so a late evening in UTC can fall
    // on another day here.
    const std::optional<QDateTime> parsed = parseDate(time);
    return parsed ? parsed->toLocalTime().date().toString(Qt::ISODate) : QString();
}

// Appends a title, a heading line, one line per group and a closing blank line to the text passed
// in. Without groups the title and headings still stand, so the section is not lost from the file.
void groups(QString& out, const QString& title, const QString& nameHeading, const QString& countHeading,
            const QList<RevenueGroup>& rows)
{
    out += csvLine({csvText(title)});
    out += csvLine({csvText(nameHeading), csvText(countHeading), csvText(QStringLiteral("Revenue"))});
    for (const RevenueGroup& group : rows)
        out += csvLine({csvText(group.name), csvInteger(group.count), csvNumber(group.total)});
    out += QStringLiteral("\r\n");
}

} // namespace

QString csvText(const QString& text)
{
    QString cell = text;
    static const QString risky = QStringLiteral("=+-@\t\r");
    // This comes before the quoting: added afterwards, the apostrophe would land outside the
    // quotes. The cell =A1,"x" becomes '=A1,"x" here and leaves as "'=A1,""x""".
    if (!cell.isEmpty() && risky.contains(cell.front()))
        cell.prepend(QLatin1Char('\''));
    static const QString special = QStringLiteral(",\"\r\n");
    if (std::any_of(cell.cbegin(), cell.cend(), [](QChar c) { return special.contains(c); })) {
        // Inner quotes are doubled before the outer pair is added, or the outer pair would be
        // doubled too.
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QString csvNumber(double value, int decimals)
{
    // QString::number ignores the user's locale: the decimal sign is a point and there is no
    // grouping, so no comma can split the cell. -0.004 comes out as -0.00, which reads back as
    // zero and is written as 0.00.
    const QString text = QString::number(value, 'f', decimals);
    // An amount that rounds to zero is 0, never -0.00.
    return text.toDouble() == 0 ? QString::number(0.0, 'f', decimals) : text;
}

QString csvInteger(qint64 value)
{
    return QString::number(value);
}

QString csvLine(const QStringList& cells)
{
    // Nothing is escaped here; a raw text with a comma in it would shift the cells after it.
    return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QByteArray reportCsv(const ReportFigures& figures, const ReportSettings& settings,
                     const ReportInspectionsShown& inspections, const QDate& today)
{
    const QString period = monthsLabel(settings.periodMonths);
    QString out;
    out += csvLine({csvText(QStringLiteral("Reports")), csvText(today.toString(Qt::ISODate))});
    out += QStringLiteral("\r\n");

    out += csvLine({csvText(QStringLiteral("Figure")), csvText(QStringLiteral("Value"))});
    // Escapes the name only: the value must already be a finished cell.
    const auto figure = [&out](const QString& name, const QString& value) { out += csvLine({csvText(name), value}); };
    figure(QStringLiteral("Total Revenue"), csvNumber(figures.totalRevenue));
    figure(QStringLiteral("Completed work orders"), csvInteger(figures.completedOrders));
    figure(QStringLiteral("This Month"), csvNumber(figures.thisMonthRevenue));
    figure(QStringLiteral("This Month orders"), csvInteger(figures.thisMonthOrders));
    figure(QStringLiteral("Avg Ticket"), csvNumber(figures.averageTicket));
    figure(QStringLiteral("Unpaid Balances"), csvNumber(figures.unpaidBalances));
    figure(QStringLiteral("Open work orders"), csvInteger(figures.openOrders));
    figure(QStringLiteral("In progress work orders"), csvInteger(figures.inProgressOrders));
    figure(QStringLiteral("Completed work orders ") + period, csvInteger(figures.periodOrders));
    figure(QStringLiteral("Average repair order ") + period, csvNumber(figures.averageRepairOrder));
    figure(QStringLiteral("Labor billed ") + period, csvNumber(figures.laborBilled));
    figure(QStringLiteral("Labor hours billed ") + period, csvNumber(figures.laborHours));
    // Without billed hours the cell stays empty, which keeps "no rate" apart from a rate of 0.00.
    figure(QStringLiteral("Effective labor rate ") + period,
           figures.effectiveLaborRate ? csvNumber(*figures.effectiveLaborRate) : QString());
    out += QStringLiteral("\r\n");

    out += csvLine({csvText(QStringLiteral("Revenue by Month"))});
    out += csvLine({csvText(QStringLiteral("Month")), csvText(QStringLiteral("Revenue"))});
    for (const MonthTotal& month : figures.months)
        out += csvLine({csvText(month.month.toString(QStringLiteral("yyyy-MM"))), csvNumber(month.total)});
    out += QStringLiteral("\r\n");

    out += csvLine({csvText(QStringLiteral("Work Order Status"))});
    out += csvLine({csvText(QStringLiteral("Status")), csvText(QStringLiteral("Count"))});
    // Taken by subtraction, so the three status rows add up to all orders: 20 orders with 5 open
    // and 3 in progress leave 12. An order with any other status is therefore counted in this row.
    const int completed = figures.allOrders - figures.openOrders - figures.inProgressOrders;
    out += csvLine({csvText(statusLabel(QStringLiteral("open"))), csvInteger(figures.openOrders)});
    out += csvLine({csvText(statusLabel(QStringLiteral("in_progress"))), csvInteger(figures.inProgressOrders)});
    out += csvLine({csvText(statusLabel(QStringLiteral("completed"))), csvInteger(completed)});
    out += QStringLiteral("\r\n");

    groups(out, QStringLiteral("Top Customers"), QStringLiteral("Customer"), QStringLiteral("Orders"),
           figures.topCustomers);
    groups(out, QStringLiteral("Technician Performance"), QStringLiteral("Technician"), QStringLiteral("Done"),
           figures.technicians);

    out += csvLine({csvText(QStringLiteral("Inspections by Technician ") + monthsLabel(inspections.months))});
    // The order of the checks matters: a failure text wins even if rows are held as well, and only
    // then do missing rows count as not loaded. An answer with no technicians is neither, and
    // gives the headings alone.
    if (!inspections.failure.isEmpty()) {
        out += csvLine({csvText(inspections.failure)});
    } else if (!inspections.rows) {
        out += csvLine({csvText(QStringLiteral("Not loaded"))});
    } else {
        out += csvLine({csvText(QStringLiteral("Technician")), csvText(QStringLiteral("Done")),
                        csvText(QStringLiteral("Red")), csvText(QStringLiteral("Yellow")),
                        csvText(QStringLiteral("Recommended")), csvText(QStringLiteral("Approved")),
                        csvText(QStringLiteral("Declined")), csvText(QStringLiteral("Approval %"))});
        for (const TechnicianStats& row : *inspections.rows) {
            // Only approved and declined items count as decided. 3 approved and 1 declined give
            // 75; with nothing decided the cell stays empty instead of dividing by zero. The
            // double keeps the fraction in the division below.
            const double decided = row.approved_count + row.declined_count;
            // Counts go through csvNumber with no decimals; the three money totals use its default
            // of two.
            out += csvLine({csvText(row.technician_name), csvNumber(row.inspections_completed, 0),
                            csvNumber(row.red_items, 0), csvNumber(row.yellow_items, 0),
                            csvNumber(row.recommended_total), csvNumber(row.approved_total),
                            csvNumber(row.declined_total),
                            decided > 0 ? csvInteger(std::lround(row.approved_count / decided * 100)) : QString()});
        }
    }
    out += QStringLiteral("\r\n");

    out += csvLine({csvText(QStringLiteral("Follow-Up Reminders (%1 months or more)").arg(settings.followUpMonths))});
    out += csvLine({csvText(QStringLiteral("Customer")), csvText(QStringLiteral("Vehicle")),
                    csvText(QStringLiteral("Phone")), csvText(QStringLiteral("Last visit"))});
    // An unreadable visit time leaves its cell empty, but the row stays.
    for (const FollowUp& row : figures.followUps)
        out += csvLine({csvText(row.customer), csvText(row.vehicle), csvText(row.phone), csvText(isoDay(row.lastVisit))});

    // The byte order mark makes spreadsheets on Windows read the names as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QString reportCsvFileName(const QDate& today)
{
    // The ISO date makes the files sort by day when listed by name.
    return QStringLiteral("tavrel-report-%1.csv").arg(today.toString(Qt::ISODate));
}
