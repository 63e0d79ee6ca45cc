#pragma once

#include "admin/reportfigures.h"

#include <QColor>
#include <QList>
#include <QWidget>

// "Revenue by Month": one bar per month, painted here. Screen readers get the months and
// their amounts as the description.
class RevenueChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarArea = 170;

    explicit RevenueChart(QWidget* parent = nullptr);

    void setMonths(QList<MonthTotal> months);
    const QList<MonthTotal>& months() const { return m_months; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The bar's height in pixels: its share of the largest month (at least 1) of kBarArea;
    // a month with revenue shows at least 2.
    static int barHeight(double total, double largest);
    // "Jan"
    static QString monthName(const QDate& month);
    // "Jul 2026: $0; Aug 2026: $12,480; …"
    static QString spokenMonths(const QList<MonthTotal>& months);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<MonthTotal> m_months;
};

// A thin horizontal bar filled to a share, for the work-order status rows.
class ShareBar : public QWidget {
    Q_OBJECT
public:
    explicit ShareBar(const QColor& colour, QWidget* parent = nullptr);

    // count of total; an empty bar when total is 0.
    void setShare(int count, int total);
    double share() const { return m_share; }

    QSize sizeHint() const override { return {160, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
    double m_share = 0;
};
