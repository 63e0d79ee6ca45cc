#include "benchtimer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QString milliseconds(double ms)
{
    return QString::number(ms, 'f', ms < 10 ? 2 : 1);
}

} // namespace

void BenchTable::section(const QString& title)
{
    m_lines.append({title, {}, {}, {}, true});
    std::fprintf(stderr, "== %s\n", qPrintable(title));
}

double BenchTable::step(const QString& name, qsizetype rows, const std::function<void()>& body,
                        const std::function<void()>& prepare)
{
    QList<double> times;
    for (int run = 0; run < kRuns; ++run) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        body();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    const double median = times.at(kRuns / 2);
    m_lines.append({name, rows > 0 ? QLocale(QLocale::English).toString(rows) : QString(),
                    milliseconds(median), milliseconds(times.last())});
    std::fprintf(stderr, "   %-62s %10.2f ms\n", qPrintable(name), median);
    return median;
}

double BenchTable::stall(const QString& name, qsizetype rows, const std::function<void()>& body)
{
    QList<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longest = 0;
        const auto tick = [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        };
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, tick);
        ticker.start();
        body();
        tick();
        times.append(double(longest) / 1e6);
    }
    std::sort(times.begin(), times.end());
    const double median = times.at(kRuns / 2);
    m_lines.append({name, rows > 0 ? QLocale(QLocale::English).toString(rows) : QString(),
                    milliseconds(median), milliseconds(times.last())});
    std::fprintf(stderr, "   %-62s %10.2f ms\n", qPrintable(name), median);
    return median;
}

void BenchTable::note(const QString& name, const QString& value)
{
    m_lines.append({name, value, {}, {}});
}

void BenchTable::print() const
{
    QTextStream out(stdout);
    out << QStringLiteral("%1 | %2 | %3 | %4\n")
               .arg(QStringLiteral("step"), -64)
               .arg(QStringLiteral("rows"), 10)
               .arg(QStringLiteral("median ms"), 10)
               .arg(QStringLiteral("max ms"), 9);
    out << QString(64, QLatin1Char('-')) << "-|-" << QString(10, QLatin1Char('-')) << "-|-"
        << QString(10, QLatin1Char('-')) << "-|-" << QString(9, QLatin1Char('-')) << '\n';
    for (const Line& line : m_lines) {
        if (line.isSection) {
            out << "** " << line.name << '\n';
            continue;
        }
        out << QStringLiteral("%1 | %2 | %3 | %4\n")
                   .arg(line.name, -64)
                   .arg(line.rows, 10)
                   .arg(line.median, 10)
                   .arg(line.slowest, 9);
    }
}

void BaselineTable::section(const QString& title)
{
    m_lines.append({title, {}, {}, {}, {}, true, false});
    std::fprintf(stderr, "== %s\n", qPrintable(title));
}

void BaselineTable::figure(const QString& measure, double ours, double baseline, const QString& goal,
                           std::optional<bool> met)
{
    // No baseline (0): the figure stands alone.
    const QString ratio = baseline > 0 ? QString::number(ours / baseline, 'f', 2) : QStringLiteral("-");
    QString goalText = goal;
    if (met)
        goalText += *met ? QStringLiteral(" (met)") : QStringLiteral(" (NOT met)");
    m_lines.append({measure, milliseconds(ours), baseline > 0 ? milliseconds(baseline) : QStringLiteral("-"), ratio,
                     goalText, false, true});
    std::fprintf(stderr, "   %-62s %10.2f vs %10.2f ms\n", qPrintable(measure), ours, baseline);
}

void BaselineTable::note(const QString& name, const QString& value)
{
    m_lines.append({name, value, {}, {}, {}, false, false});
    std::fprintf(stderr, "   %-62s %s\n", qPrintable(name), qPrintable(value));
}

void BaselineTable::print() const
{
    QTextStream out(stdout);
    out << QStringLiteral("%1 | %2 | %3 | %4 | %5\n")
               .arg(QStringLiteral("measure"), -64)
               .arg(QStringLiteral("ours"), 10)
               .arg(QStringLiteral("baseline"), 10)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("goal"));
    out << QString(64, QLatin1Char('-')) << "-|-" << QString(10, QLatin1Char('-')) << "-|-"
        << QString(10, QLatin1Char('-')) << "-|-" << QString(6, QLatin1Char('-')) << "-|-" << QString(30, QLatin1Char('-'))
        << '\n';
    for (const Line& line : m_lines) {
        if (line.isSection) {
            out << "** " << line.name << '\n';
            continue;
        }
        QString text = QStringLiteral("%1 | %2 | %3 | %4 | %5")
                           .arg(line.name, -64)
                           .arg(line.ours, 10)
                           .arg(line.baseline, 10)
                           .arg(line.ratio, 6)
                           .arg(line.goal);
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        out << text << '\n';
    }
    out << "\nmeasure, ours, baseline, ratio\n";
    for (const Line& line : m_lines) {
        if (line.isFigure)
            out << line.name << ", " << line.ours << ", " << line.baseline << ", " << line.ratio << '\n';
    }
}

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "bench check failed: %s\n", what);
        std::abort();
    }
}
