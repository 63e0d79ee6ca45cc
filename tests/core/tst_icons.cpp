#include "testmain.h"
#include "core/navigation.h"
#include "core/widgets/icons.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

namespace {

// The pixmap the icon shows at `size` on a screen of `ratio`, unpremultiplied.
QImage iconImage(const QIcon& icon, int size, qreal ratio = 1.0)
{
    return icon.pixmap(QSize(size, size), ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The most opaque pixel: a point on the stroke, where the colour shows undiluted.
QColor strokeColour(const QImage& image)
{
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                best = image.pixel(x, y);
        }
    }
    return QColor::fromRgba(best);
}

int coveredPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    }
    return count;
}

// Premultiplied storage rounds the hue of a faint pixel by a step or two.
bool sameHue(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

bool sameColour(const QColor& a, const QColor& b)
{
    return sameHue(a, b) && qAbs(a.alpha() - b.alpha()) <= 2;
}

} // namespace

class TestIcons : public QObject {
    Q_OBJECT

private slots:
    void rendersInTheRequestedColour_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = {
            Screens::dashboard, Screens::workOrders, Screens::customers, Screens::vehicles,
            Screens::declined, Screens::inventory, Screens::employees, Screens::transLibrary,
            Screens::libraries, Screens::jobList, Screens::checklist, Screens::reports,
            Screens::serverStorage, Screens::auditLog, Screens::syncQueue, Screens::settings,
            Screens::shopInfo, Screens::timeClock,
            QStringLiteral("signOut"), QStringLiteral("add"), QStringLiteral("pencil"),
            QStringLiteral("book"), QStringLiteral("printer"), QStringLiteral("save"),
            QStringLiteral("bin"), QStringLiteral("binSquare"), QStringLiteral("cloudOff"),
            QStringLiteral("wrench"), QStringLiteral("magnifier"), QStringLiteral("online"),
            QStringLiteral("offline"),
        };
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << name;
    }

    // Each icon is its own drawing (not the dot a missing file falls back to), in the colour
    // asked for; asking again in another colour or size must not return a cached one.
    void rendersInTheRequestedColour()
    {
        QFETCH(QString, name);
        const QImage dot = iconImage(lineIcon(QStringLiteral("noSuchIcon"), Qt::black, 24), 24);
        for (const int size : {16, 24}) {
            for (const QColor& colour : {QColor(0x1f, 0x4e, 0xa8), QColor(Qt::white), QColor(200, 40, 40, 128)}) {
                const QImage image = iconImage(lineIcon(name, colour, size), size);
                QCOMPARE(image.size(), QSize(size, size));
                QVERIFY2(coveredPixels(image) > size, qPrintable(QStringLiteral("%1 px").arg(size)));
                // At 16 px a 2-unit stroke is 1.3 pixels wide and may cover no pixel fully.
                const QColor stroke = strokeColour(image);
                const bool matches = size == 24 ? sameColour(stroke, colour)
                                                : sameHue(stroke, colour) && stroke.alpha() > colour.alpha() / 2
                                                      && stroke.alpha() <= colour.alpha() + 2;
                QVERIFY2(matches,
                         qPrintable(QStringLiteral("%1 px: %2 instead of %3")
                                        .arg(size)
                                        .arg(stroke.name(QColor::HexArgb), colour.name(QColor::HexArgb))));
            }
        }
        QVERIFY(iconImage(lineIcon(name, Qt::black, 24), 24) != dot);
    }

    // High-density screens get a pixmap drawn at their resolution, not an enlarged one.
    void highDensityPixmapIsDrawnAtFullResolution()
    {
        const QPixmap pixmap = lineIcon(Screens::dashboard, Qt::black, 16).pixmap(QSize(16, 16), 2.0);
        QCOMPARE(pixmap.size(), QSize(32, 32));
        QCOMPARE(pixmap.devicePixelRatio(), 2.0);
        // A 2-unit stroke at 32 px is about 2.7 pixels wide: some pixels are fully covered,
        // which a 16 px pixmap scaled up would not give as crisply at its edges.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int solid = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                solid += qAlpha(image.pixel(x, y)) == 255;
        }
        QVERIFY(solid > 32);
    }

    void unknownNameGivesADot()
    {
        const QImage image = iconImage(lineIcon(QStringLiteral("noSuchIcon"), Qt::red, 24), 24);
        // A ring of radius 3 round the centre: its stroke covered, its middle and the rest empty.
        for (const QPoint& onRing : {QPoint(15, 12), QPoint(12, 9)}) {
            const QColor pixel = QColor::fromRgba(image.pixel(onRing));
            QVERIFY(sameHue(pixel, Qt::red) && pixel.alpha() > 128);
        }
        QCOMPARE(qAlpha(image.pixel(12, 12)), 0);
        QCOMPARE(qAlpha(image.pixel(3, 3)), 0);
        QCOMPARE(qAlpha(image.pixel(20, 12)), 0);
        QCOMPARE(iconImage(lineIcon(QString(), Qt::red, 24), 24), image);
    }

    // Delegates paint icons straight into a cell: the icon stays inside the target, matches
    // lineIcon's, and the painter is handed back as it came.
    void paintLineIconDrawsIntoTheTargetOnly()
    {
        QImage canvas(64, 64, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        const QPen pen(Qt::green, 5);
        painter.setPen(pen);
        painter.setBrush(Qt::blue);
        painter.setOpacity(1.0);
        paintLineIcon(painter, QStringLiteral("cloudOff"), QRectF(20, 10, 24, 24), Qt::red);
        QCOMPARE(painter.pen(), pen);
        QCOMPARE(painter.brush(), QBrush(Qt::blue));
        QVERIFY(painter.worldTransform().isIdentity());
        QCOMPARE(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
        painter.end();

        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                if (!QRect(20, 10, 24, 24).contains(x, y))
                    QVERIFY2(qAlpha(canvas.pixel(x, y)) == 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        QCOMPARE(canvas.copy(20, 10, 24, 24), iconImage(lineIcon(QStringLiteral("cloudOff"), Qt::red, 24), 24));
    }

    // A painter scaled up (a zoomed print preview) gets an icon drawn for that scale.
    void paintLineIconFollowsThePaintersScale()
    {
        QImage canvas(48, 48, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.scale(2, 2);
        paintLineIcon(painter, Screens::declined, QRectF(0, 0, 24, 24), Qt::black);
        painter.end();
        QCOMPARE(canvas, iconImage(lineIcon(Screens::declined, Qt::black, 48), 48));
    }
};

TAVREL_WIDGET_TEST_MAIN(TestIcons)
#include "tst_icons.moc"
