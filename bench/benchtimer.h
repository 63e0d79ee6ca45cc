#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Times steps and prints them as one table: step, rows, median milliseconds of the runs,
// and the slowest run. A step's `prepare` runs before each timed run and is not counted.
class BenchTable
{
public:
    static constexpr int kRuns = 5;

    // A line of the table that names a group of steps.
    void section(const QString& title);
    // Returns the median in milliseconds.
    double step(const QString& name, qsizetype rows, const std::function<void()>& body,
                const std::function<void()>& prepare = {});
    // Like step, but the figure is the longest time the event loop went without turning while
    // `body` ran (it waits in a nested loop, e.g. QCoro::waitFor): what a user feels as a freeze.
    double stall(const QString& name, qsizetype rows, const std::function<void()>& body);
    // A figure worked out elsewhere (a size, a count), shown in the table as is.
    void note(const QString& name, const QString& value);

    void print() const;

private:
    struct Line
    {
        QString name;
        QString rows;
        QString median;
        QString slowest;
        bool isSection = false;
    };
    QList<Line> m_lines;
};

// Figures measured against a baseline taken in the same run: measure, ours, baseline, their
// ratio, and the goal the ratio is held to.
class BaselineTable
{
public:
    void section(const QString& title);
    // met: whether the goal is reached; unset when the figure has no goal of its own. The measure
    // names no commas, so the "measure, ours, baseline, ratio" lines split cleanly; a baseline of
    // 0 means the figure has none.
    void figure(const QString& measure, double ours, double baseline, const QString& goal = {},
                std::optional<bool> met = std::nullopt);
    // A figure without a baseline (a size, a count, what a load did).
    void note(const QString& name, const QString& value);

    // The table, then the figures again as "measure, ours, baseline, ratio" lines.
    void print() const;
    bool isEmpty() const { return m_lines.isEmpty(); }

private:
    struct Line
    {
        QString name;
        QString ours;
        QString baseline;
        QString ratio;
        QString goal;
        bool isSection = false;
        bool isFigure = false;
    };
    QList<Line> m_lines;
};

// Stops the run when a step did not do what it should (asserts are off in release builds).
void require(bool condition, const char* what);
