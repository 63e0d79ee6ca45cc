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

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "bench check failed: %s\n", what);
        std::abort();
    }
}
