/*
 * Paints the report's two small charts with QPainter: a column per month with its amount and name,
 * and a thin bar filled to a share. Setters compare the new value with the held one and ask for a
 * repaint only on a change; painting works from the held value alone. The month chart turns the
 * same list into a spoken description, because painted text is invisible to a screen reader.
 */
#include "admin/reportbars.h"

#include "core/theme.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// One label row sits above the bar area for amounts and one below for month names, each set off by
// the gap.
constexpr int kLabelHeight = 20;
constexpr int kGap = 6;

} // namespace

RevenueChart::RevenueChart(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Revenue by Month"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RevenueChart::setMonths(QList<MonthTotal> months)
{
    // An equal list returns before the description is set again and a repaint is asked for.
    if (months == m_months)
        return;
    m_months = std::move(months);
    setAccessibleDescription(spokenMonths(m_months));
    update();
}

QSize RevenueChart::sizeHint() const
{
    // 170 for the bars plus two label rows of 20 + 6 gives 222 pixels.
    return {480, kBarArea + 2 * (kLabelHeight + kGap)};
}

QSize RevenueChart::minimumSizeHint() const
{
    return {240, sizeHint().height()};
}

int RevenueChart::barHeight(double total, double largest)
{
    if (total <= 0)
        return 0;
    // A largest month of 200 makes 50 into 42.5, rounded to 43 pixels. The floor of 1 avoids a
    // division by zero and keeps a chart of cents low: 0.40 as the largest month gets 68 pixels,
    // not the full 170.
    const double scale = std::max(largest, 1.0);
    return std::max(2, int(std::lround(total / scale * kBarArea)));
}

QString RevenueChart::monthName(const QDate& month)
{
    // The locale is fixed, so month names don't follow the system's language.
    return QLocale(QLocale::English, QLocale::UnitedStates).monthName(month.month(), QLocale::ShortFormat);
}

QString RevenueChart::spokenMonths(const QList<MonthTotal>& months)
{
    QStringList parts;
    for (const MonthTotal& m : months)
        parts << QStringLiteral("%1 %2: %3").arg(monthName(m.month)).arg(m.month.year()).arg(wholeDollars(m.total));
    return parts.join(QStringLiteral("; "));
}

void RevenueChart::paintEvent(QPaintEvent*)
{
    if (m_months.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double largest = 0;
    for (const MonthTotal& m : std::as_const(m_months))
        largest = std::max(largest, m.total);

    // 20 + 6 + 170 puts the baseline at 196; bars grow upwards from it, so their top is the
    // baseline less their height.
    const int baseline = kLabelHeight + kGap + kBarArea;
    const double slot = double(width()) / m_months.size();
    // Six months in 480 pixels get slots of 80 and bars of 48; the limits keep bars visible in a
    // narrow window and slim when there are few months.
    const double barWidth = std::clamp(slot * 0.6, 4.0, 56.0);
    QFont small = Theme::scaledFont(font(), 0.85);
    painter.setFont(small);

    painter.setPen(QPen(Theme::border, 1));
    // The half pixel centres the one-pixel line on a pixel row; on a whole coordinate,
    // antialiasing would smear it over two rows.
    painter.drawLine(QPointF(0, baseline + 0.5), QPointF(width(), baseline + 0.5));

    for (qsizetype i = 0; i < m_months.size(); ++i) {
        const MonthTotal& month = m_months.at(i);
        const double centre = slot * (double(i) + 0.5);
        const int height = barHeight(month.total, largest);
        const QRectF bar(centre - barWidth / 2, baseline - height, barWidth, height);
        // A month without revenue gets neither bar nor amount, only its name below the line.
        if (height > 0) {
            QPainterPath path;
            // The radii shrink with the bar, so one that is only 2 pixels high is rounded by 1
            // vertically.
            path.addRoundedRect(bar, std::min(3.0, barWidth / 4), std::min(3.0, double(height) / 2));
            painter.fillPath(path, i == m_months.size() - 1 ? Theme::navyBright : Theme::brand);
            painter.setPen(Theme::text);
            const QRectF amount(centre - slot / 2, bar.top() - kGap - kLabelHeight, slot, kLabelHeight);
            painter.drawText(amount, Qt::AlignHCenter | Qt::AlignBottom, wholeDollars(month.total));
        }
        painter.setPen(Theme::textDim);
        const QRectF name(centre - slot / 2, baseline + kGap, slot, kLabelHeight);
        painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop, monthName(month.month));
    }
}

ShareBar::ShareBar(const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(colour)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(8);
}

void ShareBar::setShare(int count, int total)
{
    // 3 of 12 gives 0.25; a count above the total is held at a full bar, and a total of 0 never
    // reaches the division.
    const double share = total > 0 ? std::clamp(double(count) / total, 0.0, 1.0) : 0.0;
    if (share == m_share)
        return;
    m_share = share;
    update();
}

void ShareBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect());
    const double radius = track.height() / 2;
    QPainterPath back;
    back.addRoundedRect(track, radius, radius);
    painter.fillPath(back, Theme::border);
    if (m_share <= 0)
        return;
    QPainterPath fill;
    // The fill is at least as wide as it is high, so its round ends keep their shape: 1% of a 160
    // by 8 bar would be 1.6 pixels and is drawn as 8.
    fill.addRoundedRect(QRectF(track.topLeft(), QSizeF(std::max(track.height(), track.width() * m_share), track.height())),
                        radius, radius);
    painter.fillPath(fill, m_colour);
}
