#include "workorders/dashboardorderlist.h"

#include "core/theme.h"
#include "core/widgets/statusbadge.h"
#include "workorders/dashboardordersmodel.h"
#include "workorders/workorderlistdelegate.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>

namespace {

constexpr int kPadding = 16;
constexpr int kNumberWidth = 96;
constexpr int kComplaintMaxWidth = 300;
constexpr int kStatusWidth = 104;
constexpr int kChevronWidth = 16;
constexpr int kGap = 16;
constexpr QColor kHover{0x22, 0x26, 0x2C};

class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), DashboardOrderList::kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect rect = option.rect;
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(rect, kHover);
        if (index.row() > 0) {
            painter->setPen(Theme::border);
            painter->drawLine(rect.topLeft(), rect.topRight());
        }
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(Theme::navyBright, 1));
            painter->drawRect(rect.adjusted(1, 1, -2, -2));
        }

        const QRect inner = rect.adjusted(kPadding, 0, -kPadding, 0);
        const QRect chevron(inner.right() - kChevronWidth + 1, inner.top(), kChevronWidth, inner.height());
        const QRect status(chevron.left() - kGap - kStatusWidth, inner.top(), kStatusWidth, inner.height());
        const QRect number(inner.left(), inner.top(), kNumberWidth, inner.height());
        const int middleLeft = number.right() + 1 + kGap;
        const int middleRight = status.left() - kGap;
        // The concern gives way first when the row is narrow.
        const int complaintWidth = qBound(0, (middleRight - middleLeft) / 2, kComplaintMaxWidth);
        const QRect complaint(middleRight - complaintWidth, inner.top(), complaintWidth, inner.height());
        const QRect vehicle(middleLeft, inner.top(),
                            qMax(0, complaint.left() - kGap - middleLeft), inner.height());

        QFont base = option.font;
        QFont semibold = base;
        semibold.setWeight(QFont::DemiBold);
        QFont small = base;
        small.setPixelSize(12);

        painter->setFont(semibold);
        painter->setPen(Theme::text);
        drawElided(painter, number, index.data(DashboardOrdersModel::NumberRole).toString(), Qt::AlignVCenter);

        const QRect vehicleLine(vehicle.left(), rect.top() + 9, vehicle.width(), QFontMetrics(base).height());
        const QRect customerLine(vehicle.left(), vehicleLine.bottom() + 3, vehicle.width(),
                                 QFontMetrics(small).height());
        painter->setFont(base);
        drawElided(painter, vehicleLine, index.data(DashboardOrdersModel::VehicleRole).toString(), Qt::AlignTop);
        painter->setFont(small);
        painter->setPen(Theme::textDim);
        drawElided(painter, customerLine, index.data(DashboardOrdersModel::CustomerRole).toString(), Qt::AlignTop);

        painter->setFont(base);
        drawElided(painter, complaint,
                   index.data(DashboardOrdersModel::ComplaintRole).toString().replace(QLatin1Char('\n'), QLatin1Char(' ')),
                   Qt::AlignVCenter);

        paintStatusPill(painter, status, index.data(DashboardOrdersModel::StatusRole).toString(), base);

        painter->setPen(QPen(Theme::textDim, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(chevron).center();
        painter->drawPolyline(QPolygonF({c + QPointF(-3, -6), c + QPointF(3, 0), c + QPointF(-3, 6)}));
        painter->restore();
    }

private:
    static void drawElided(QPainter* painter, const QRect& area, const QString& text, Qt::Alignment vertical)
    {
        if (area.width() <= 0)
            return;
        const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, area.width());
        painter->drawText(area, Qt::AlignLeft | vertical, shown);
    }
};

} // namespace

DashboardOrderList::DashboardOrderList(DashboardOrdersModel* model, QWidget* parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("dashboardOrderList"));
    setModel(model);
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("#dashboardOrderList { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(Theme::css(Theme::panel), Theme::css(Theme::border)));
    viewport()->setAutoFillBackground(false);

    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit openRequested(index.data(DashboardOrdersModel::IdRole).toLongLong());
    });
    connect(model, &QAbstractItemModel::modelReset, this, &DashboardOrderList::fitHeight);
    fitHeight();
}

QSize DashboardOrderList::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return {QListView::sizeHint().width(), int(model()->rowCount()) * kRowHeight + frame};
}

QSize DashboardOrderList::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void DashboardOrderList::fitHeight()
{
    setFixedHeight(sizeHint().height());
}

void DashboardOrderList::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()) {
        emit openRequested(currentIndex().data(DashboardOrdersModel::IdRole).toLongLong());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void DashboardOrderList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    if (!current.isValid())
        return;
    // The list never scrolls itself; the page around it follows the keyboard instead.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(ancestor); scroll && scroll->widget()) {
            const QPoint centre = viewport()->mapTo(scroll->widget(), visualRect(current).center());
            scroll->ensureVisible(centre.x(), centre.y(), 0, kRowHeight);
            return;
        }
    }
}
