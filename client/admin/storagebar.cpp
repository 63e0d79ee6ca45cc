/*
 * Paints a horizontal bar filled to a fraction of its width and gives assistive technology a
 * spoken value for it. setFill stores the fraction, colour and text, which paintEvent and the
 * accessible interface read later. That interface comes from a factory registered with Qt when the
 * first bar is constructed.
 */
#include "admin/storagebar.h"

#include "core/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kHeight = 10;

class StorageBarAccessible : public QAccessibleWidget {
public:
    explicit StorageBarAccessible(StorageBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<StorageBar*>(widget())->spokenValue();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* storageBarAccessible(const QString& className, QObject* object)
{
    // Qt offers objects of other classes here too; returning null leaves them to other factories.
    if (className == QLatin1String("StorageBar"))
        if (auto* bar = qobject_cast<StorageBar*>(object))
            return new StorageBarAccessible(bar);
    return nullptr;
}

} // namespace

StorageBar::StorageBar(const QString& caption, QWidget* parent)
    : QWidget(parent)
    , m_colour(Theme::navyBright)
{
    // The static's initializer runs once, so later bars do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(storageBarAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(caption);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StorageBar::setFill(double fraction, const QColor& colour, const QString& spokenValue)
{
    // A fraction of 1.4 is held as 1, so the fill cannot run past the track.
    m_fraction = std::clamp(fraction, 0.0, 1.0);
    m_colour = colour;
    const bool spokenChanged = spokenValue != m_spoken;
    m_spoken = spokenValue;
    update();
    // Sent after m_spoken is stored, so a reader that queries back gets the new text.
    if (spokenChanged && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_spoken);
        QAccessible::updateAccessibility(&event);
    }
}

QSize StorageBar::sizeHint() const
{
    return QSize(200, kHeight);
}

void StorageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = rect();
    const qreal radius = track.height() / 2;
    painter.setBrush(Theme::border);
    painter.drawRoundedRect(track, radius, radius);
    if (m_fraction <= 0)
        return;
    // The fill keeps the track's rounded ends, also when it is shorter than they are.
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    // On a track 200 wide with radius 5, a fraction of 0.02 gives a fill 4 wide, too narrow for
    // those corners; the clip trims it to the track's outline.
    painter.setClipPath(trackPath);
    painter.setBrush(m_colour);
    painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * m_fraction, track.height()), radius,
                            radius);
}
