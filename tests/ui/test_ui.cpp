// The UI's rules and widgets: arc colours, ratio clamps, pointer tracking, the usage bar, what
// the reduce-motion setting stops (its reading is test_portal's), the symbol table and its marks
// as the window shows them, the dots of a hidden entry, and the main window's shape and single
// instance. Runs on the test display with software rendering.
#include "tests/support/PortalMain.h"
#include "tests/support/Processes.h"
#include "ui/Shell.h"
#include "ui/art/Arc.h"
#include "ui/art/Brand.h"
#include "ui/art/Carousel.h"
#include "ui/art/DashedRing.h"
#include "ui/art/Motion.h"
#include "ui/art/Orb.h"
#include "ui/controls/Symbols.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

namespace {

using namespace PortalNames;

// A QML item of the module, created from `source`, shown in a window of its own.
struct Shown
{
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    std::unique_ptr<QQuickItem> item;

    Shown(QQmlEngine &engine, const QByteArray &source)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Lumora\n" + source, QUrl());
        item.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!item) qFatal("%s", qPrintable(component.errorString()));
        item->setParentItem(window->contentItem());
        window->resize(int(item->width()) + 20, int(item->height()) + 20);
        item->setPosition({10, 10});
    }
    bool show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    template <typename T = QQuickItem> T *child(const char *name) const
    {
        return item->findChild<T *>(QString::fromLatin1(name));
    }
};

// How dark the pixel is on white: 0 for white, 1 for black.
double ink(const QImage &image, int x, int y)
{
    return 1 - qGray(image.pixel(x, y)) / 255.0;
}

int inked(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += ink(image, x, y) > 0.5;
    return n;
}

// How many separate shapes of dark pixels the picture holds (neighbours across edges and
// corners belong together).
int shapes(const QImage &image)
{
    const int w = image.width(), h = image.height();
    std::vector<char> seen(size_t(w) * h, 0);
    int count = 0;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[size_t(y0) * w + x0] || ink(image, x0, y0) <= 0.5) continue;
            ++count;
            std::vector<QPoint> todo{{x0, y0}};
            seen[size_t(y0) * w + x0] = 1;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = p.x() + dx, y = p.y() + dy;
                        if (x < 0 || y < 0 || x >= w || y >= h) continue;
                        if (seen[size_t(y) * w + x] || ink(image, x, y) <= 0.5) continue;
                        seen[size_t(y) * w + x] = 1;
                        todo.emplace_back(x, y);
                    }
                }
            }
        }
    }
    return count;
}

// What the window shows of `item`.
QImage grab(QQuickWindow *window, QQuickItem *item)
{
    const QImage all = window->grabWindow();
    const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return all.copy(at.toAlignedRect());
}

// The arc as the scene shows it, on a transparent 192-pixel square.
QImage painted(Arc &arc)
{
    QImage image(192, 192, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    arc.paint(&p);
    return image;
}

} // namespace

class TestUi : public QObject
{
    Q_OBJECT

private:
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::unique_ptr<PortalStandIn> portal;
    QQmlEngine engine;

    QHash<QString, QImage> drawnMarks;

    // The mark of `name` at `size` in black on white as the window shows it, in a square twice
    // its size around it (the icon font's glyphs may reach a little past their square).
    QImage mark(const QString &name, int size)
    {
        Shown shown(engine, QStringLiteral("Rectangle { color: \"white\"; width: %1; height: %1\n"
                                           "Symbol { x: %2; y: %2; size: %3; name: \"%4\"; "
                                           "color: \"black\" } }")
                                .arg(2 * size)
                                .arg(size / 2.0)
                                .arg(size)
                                .arg(name)
                                .toUtf8());
        if (!shown.show()) return {};
        return grab(shown.window.get(), shown.item.get());
    }
    // Every mark of the table at 24, made once.
    const QHash<QString, QImage> &marks()
    {
        if (drawnMarks.isEmpty())
            for (const QString &name : Symbols::names())
                drawnMarks.insert(name, mark(name, 24));
        return drawnMarks;
    }

    // Sets reduce motion through the portal and waits until the views' setting follows.
    void reduce(bool on)
    {
        portal->change(appearance, reducedMotion, QVariant::fromValue(uint(on ? 1 : 0)));
        QTRY_COMPARE(Motion::instance()->reduce(), on);
    }

private slots:
    // The main window's fit to a screen's free area (points): the full size wherever it fits, else
    // the largest factor at which both sides fit.
    void windowFit_data()
    {
        QTest::addColumn<QRectF>("free");
        QTest::addColumn<double>("fit");
        QTest::newRow("1920 x 1080 at 100 %") << QRectF(0, 0, 1920, 1080) << 1.0;
        QTest::newRow("exactly the full size") << QRectF(0, 0, 1060, 740) << 1.0;
        QTest::newRow("1920 x 1080 at 150 %") << QRectF(0, 0, 1280, 720) << 720.0 / 740;
        QTest::newRow("the same under a 32-point bar") << QRectF(0, 32, 1280, 688) << 688.0 / 740;
        QTest::newRow("1366 x 768 at 125 %") << QRectF(0, 0, 1092.8, 614.4) << 614.4 / 740;
        QTest::newRow("2560 x 1600 at 200 %") << QRectF(0, 0, 1280, 800) << 1.0;
        QTest::newRow("narrow and tall") << QRectF(0, 0, 800, 1200) << 800.0 / 1060;
        QTest::newRow("no area known") << QRectF() << 1.0;
    }
    void windowFit()
    {
        QFETCH(QRectF, free);
        QFETCH(double, fit);
        QCOMPARE(Shell::fit(QSizeF(1060, 740), free), fit);
    }

    // The carousel's face at 150 %: drawn at the screen's pixels whether the surface carries the
    // ratio itself or the renderer scales the painter to it (Qt Quick's painted items do the
    // latter), not drawn at 100 % and enlarged pixel by pixel.
    void carouselAtScreenPixels()
    {
        CarouselFace face;
        face.setSize(QSizeF(168, 168));
        const auto draw = [&face](bool scaledPainter) {
            QImage image(252, 252, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            if (!scaledPainter) image.setDevicePixelRatio(1.5);
            QPainter painter(&image);
            if (scaledPainter) painter.scale(1.5, 1.5);
            face.paint(&painter);
            return image;
        };
        const QImage own = draw(false), scaled = draw(true);
        int apart = 0, inked = 0;
        for (int y = 0; y < own.height(); ++y) {
            for (int x = 0; x < own.width(); ++x) {
                const QRgb a = own.pixel(x, y), b = scaled.pixel(x, y);
                if (qAlpha(a) > 0) ++inked;
                if (std::abs(qAlpha(a) - qAlpha(b)) > 8 || std::abs(qGray(a) - qGray(b)) > 8)
                    ++apart;
            }
        }
        QVERIFY(inked > 1000);
        QVERIFY2(apart * 100 < inked, qPrintable(QStringLiteral("%1 of %2").arg(apart).arg(inked)));
    }

    void initTestCase()
    {
        Shell::applyLook();
        Shell::prepare(&engine);
        QVERIFY(bus.isConnected());
        portal = std::make_unique<PortalStandIn>();
        QVERIFY(portal->running());
        portal->preset(appearance, reducedMotion, QVariant::fromValue(uint(0)));
        QCOMPARE(Motion::instance()->reduce(), false);
    }

    void cleanup()
    {
        portal->clear();
        reduce(false);
        portal->change(gnome, enableAnimations, QVariant(true));
    }

    void aiColorStops_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("saturation");
        QTest::addColumn<double>("brightness");
        QTest::newRow("stop 0") << 0.0 << 221 / 360.0 << 0.7752 << 0.9961;
        QTest::newRow("stop 1") << 0.25 << 275 / 360.0 << 0.812 << 0.9428;
        QTest::newRow("stop 2") << 0.5 << 0.075 << 0.76 << 1.0;
        QTest::newRow("stop 3") << 0.75 << 0.0 << 0.76 << 1.0;
        QTest::newRow("halfway 0-1") << 0.125 << 248 / 360.0 << 0.7936 << 0.96945;
        QTest::newRow("halfway 2-3") << 0.625 << 0.0375 << 0.76 << 1.0;
        QTest::newRow("halfway 3-0 backwards") << 0.875 << 0.80694 << 0.7676 << 0.99805;
        QTest::newRow("one turn on") << 1.25 << 275 / 360.0 << 0.812 << 0.9428;
        QTest::newRow("negative") << -0.75 << 275 / 360.0 << 0.812 << 0.9428;
        QTest::newRow("far out") << 1000.125 << 248 / 360.0 << 0.7936 << 0.96945;
    }
    void aiColorStops()
    {
        QFETCH(double, x);
        QFETCH(double, hue);
        QFETCH(double, saturation);
        QFETCH(double, brightness);
        const Hsb c = aiColor(x);
        QVERIFY2(std::abs(c.hue - hue) < 1e-4, qPrintable(QString::number(c.hue)));
        QVERIFY2(std::abs(c.saturation - saturation) < 1e-4,
                 qPrintable(QString::number(c.saturation)));
        QVERIFY2(std::abs(c.brightness - brightness) < 1e-4,
                 qPrintable(QString::number(c.brightness)));
    }

    // The arc reaches from 12 o'clock clockwise by the clamped ratio.
    void arcClamps_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("drawn");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("left");
        QTest::newRow("below 0") << -0.2 << 0.0 << false << false;
        QTest::newRow("half") << 0.5 << 0.5 << true << false;
        QTest::newRow("above 1") << 1.7 << 1.0 << true << true;
    }
    void arcClamps()
    {
        QFETCH(double, ratio);
        QFETCH(double, drawn);
        QFETCH(bool, right);
        QFETCH(bool, left);

        Orb orb;
        orb.setRatio(ratio);
        QCOMPARE(orb.arc(), drawn);

        Arc arc;
        arc.setSize({192, 192});
        arc.setRatio(ratio);
        const QImage image = painted(arc);
        // Points on the circle (radius 92 about the centre) at 3, 9 and 12 o'clock.
        auto inked = [&](int x, int y) { return qAlpha(image.pixel(x, y)) > 128; };
        QCOMPARE(inked(96 + 92, 96), right);
        QCOMPARE(inked(96 - 92, 96), left);
        QCOMPARE(inked(96 + 3, 96 - 92), drawn > 0);
    }

    // The arc's colours run clockwise from 12 o'clock: a quarter turn on is a quarter of the
    // cycle on, and the clock moves the whole pattern.
    void arcColours_data()
    {
        QTest::addColumn<double>("clock");
        QTest::newRow("at the epoch") << 0.0;
        QTest::newRow("two seconds on") << 2.0;
    }
    void arcColours()
    {
        QFETCH(double, clock);
        Arc arc;
        arc.setSize({192, 192});
        arc.setClock(clock);
        const QImage image = painted(arc);
        const double base = Arc::phase(clock);
        const struct
        {
            QPoint at;
            double turn;
        } points[] = {{{188, 96}, 0.25}, {{96, 188}, 0.5}, {{4, 96}, 0.75}};
        for (const auto &point : points) {
            const QColor want = aiColor(base + point.turn).color();
            const QColor got = QColor::fromRgba(image.pixel(point.at));
            QVERIFY2(std::abs(got.red() - want.red()) <= 6 &&
                         std::abs(got.green() - want.green()) <= 6 &&
                         std::abs(got.blue() - want.blue()) <= 6,
                     qPrintable(got.name() + QLatin1String(" for ") + want.name()));
        }
    }

    // A dashed ring has the dashes of a true stroke of its circle (dashes 5 on and 5 off along the
    // circle, clockwise from 3 o'clock), turned by its turn. The reference is stroked at four times
    // the size and averaged down, so that it is the exact geometry, not a thin-line approximation.
    void dashedRingMatchesStroke_data()
    {
        QTest::addColumn<double>("turn");
        QTest::newRow("at rest") << 0.0;
        QTest::newRow("turned clockwise") << 37.3;
        QTest::newRow("turned back") << -101.0;
    }
    void dashedRingMatchesStroke()
    {
        QFETCH(double, turn);
        DashedRing ring;
        ring.setSize({234, 234});
        ring.setDiameter(232);
        ring.setStrokeColor(Qt::black);
        ring.setTurn(turn);
        QImage drawn(234, 234, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            ring.paint(&p);
        }

        constexpr int k = 4;
        QImage large(234 * k, 234 * k, QImage::Format_ARGB32_Premultiplied);
        large.fill(Qt::transparent);
        {
            QPainter p(&large);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(k, k);
            p.translate(117, 117);
            p.rotate(turn);
            p.translate(-117, -117);
            QPen pen(Qt::black, 1, Qt::CustomDashLine, Qt::FlatCap);
            pen.setDashPattern({5, 5});
            p.setPen(pen);
            const QRectF circle(1, 1, 232, 232);
            QPainterPath path;
            path.arcMoveTo(circle, 0);
            path.arcTo(circle, 0, -360);
            p.drawPath(path);
        }
        const QImage stroked =
            large.scaled(234, 234, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

        double inkDrawn = 0, inkStroked = 0;
        for (int y = 0; y < 234; ++y) {
            for (int x = 0; x < 234; ++x) {
                inkDrawn += qAlpha(drawn.pixel(x, y));
                inkStroked += qAlpha(stroked.pixel(x, y));
            }
        }
        QVERIFY(inkStroked > 0);
        QVERIFY2(std::abs(inkDrawn / inkStroked - 1) < 0.15,
                 qPrintable(QString::number(inkDrawn / inkStroked)));
        // The ink lies in the same places: the shares of the whole differ only along the edges.
        double apart = 0;
        for (int y = 0; y < 234; ++y) {
            for (int x = 0; x < 234; ++x)
                apart += std::abs(qAlpha(drawn.pixel(x, y)) / inkDrawn -
                                  qAlpha(stroked.pixel(x, y)) / inkStroked);
        }
        QVERIFY2(apart < 0.15, qPrintable(QString::number(apart)));
    }

    void parallax_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("centre") << QPointF(125, 125) << QPointF(0, 0);
        QTest::newRow("top-left corner") << QPointF(0, 0) << QPointF(-1, -1);
        QTest::newRow("bottom-right corner") << QPointF(250, 250) << QPointF(1, 1);
        QTest::newRow("beyond the edge") << QPointF(-30, 400) << QPointF(-1, 1);
        QTest::newRow("between") << QPointF(187.5, 62.5) << QPointF(0.5, -0.5);
    }
    void parallax()
    {
        QFETCH(QPointF, at);
        QFETCH(QPointF, expected);
        Orb orb;
        orb.track(at.x(), at.y());
        QCOMPARE(orb.parallax(), expected);
        QCOMPARE(orb.pointer(), expected);
        QVERIFY(orb.hovering());
        QCOMPARE(orb.scale(), 0.97);
        orb.leave();
        QCOMPARE(orb.parallax(), QPointF());
        QVERIFY(!orb.hovering());
        QCOMPARE(orb.scale(), 1.0);
    }

    // The bob runs from +3 to -5 in 3 s and back; the rings turn once in 16 s and 12 s.
    void idleMotion_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("bob");
        QTest::addColumn<double>("outer");
        QTest::addColumn<double>("inner");
        QTest::newRow("start") << 0.0 << 3.0 << 0.0 << 0.0;
        QTest::newRow("halfway down") << 1.5 << -1.0 << 33.75 << -45.0;
        QTest::newRow("lowest") << 3.0 << -5.0 << 67.5 << -90.0;
        QTest::newRow("back up") << 6.0 << 3.0 << 135.0 << -180.0;
        QTest::newRow("one inner turn") << 12.0 << 3.0 << 270.0 << 0.0;
    }
    void idleMotion()
    {
        QFETCH(double, seconds);
        QFETCH(double, bob);
        QFETCH(double, outer);
        QFETCH(double, inner);
        Orb orb;
        orb.setLive(true);
        QVERIFY(orb.floating() && orb.spinning() && orb.ticking());
        orb.advance(seconds);
        QCOMPARE(orb.bob(), bob);
        QVERIFY(std::abs(orb.outerTurn() - outer) < 1e-9);
        QVERIFY(std::abs(orb.innerTurn() - inner) < 1e-9 ||
                std::abs(orb.innerTurn() + 360 - inner) < 1e-9);
        QVERIFY(std::abs(bobOffset(seconds) - bob) < 1e-6);
        orb.setLive(false);
        QVERIFY(!orb.ticking());
    }

    void parallaxIgnoredWhenReduced()
    {
        Orb orb;
        orb.track(0, 0);
        orb.setReduceMotion(true);
        QCOMPARE(orb.pointer(), QPointF());
        QCOMPARE(orb.scale(), 1.0);
        orb.track(250, 250);
        QCOMPARE(orb.parallax(), QPointF(-1, -1));
    }

    // At the top-left corner the outer ring moves 1 point toward the bottom-right, the inner ring
    // 3 points and the core 5 points toward the top-left.
    void layerShifts()
    {
        // Only track() moves the orb here: the pointer, wherever an earlier program left it, is
        // put outside the window, since a pointer over the orb moves it too.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
        Shown shown(engine, "EnergyOrb {}");
        QVERIFY(shown.show());
        auto *outer = shown.child("outerRing");
        auto *inner = shown.child("innerRing");
        auto *core = shown.child("core");
        QVERIFY(outer && inner && core);
        const QPointF outerRest = outer->position(), innerRest = inner->position();
        QCOMPARE(core->position(), QPointF(0, 0));

        auto *orb = shown.item->property("orb").value<Orb *>();
        QVERIFY(orb);
        orb->track(0, 0);
        QTRY_COMPARE(outer->position(), outerRest + QPointF(1, 1));
        QTRY_COMPARE(inner->position(), innerRest + QPointF(3, 3));
        QTRY_COMPARE(core->position(), QPointF(-5, -5));

        orb->leave();
        QTRY_COMPARE(core->position(), QPointF(0, 0));
        QTRY_COMPARE(outer->position(), outerRest);
    }

    void pointerTracksOrb()
    {
        Shown shown(engine, "EnergyOrb {}");
        QVERIFY(shown.show());
        auto *orb = shown.item->property("orb").value<Orb *>();
        const QPoint centre = shown.item->mapToScene({125, 128}).toPoint();
        QTest::mouseMove(shown.window.get(), centre - QPoint(40, 40));
        QTest::mouseMove(shown.window.get(), centre);
        QTRY_VERIFY(orb->hovering());
        QVERIFY(std::abs(orb->parallax().x()) < 0.1 && std::abs(orb->parallax().y()) < 0.1);
        QTest::mouseMove(shown.window.get(), QPoint(1, 1));
        QTRY_VERIFY(!orb->hovering());
    }

    void usageBarFill_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("fill");
        QTest::newRow("quarter") << 0.25 << 50.0;
        QTest::newRow("negative") << -0.2 << 0.0;
        QTest::newRow("over full") << 3.0 << 200.0;
    }
    void usageBarFill()
    {
        QFETCH(double, ratio);
        QFETCH(double, fill);
        Shown shown(engine, "UsageBar { width: 200; ratio: " + QByteArray::number(ratio) + " }");
        auto *bar = shown.child("fill");
        QVERIFY(bar);
        QCOMPARE(bar->width(), fill);
        QCOMPARE(bar->isVisible(), fill > 0);
        QCOMPARE(shown.item->height(), 4.0);
    }

    // With reduce motion on when the orb comes on screen, nothing starts moving.
    void reducedOrbIsStill()
    {
        reduce(true);
        Shown shown(engine, "EnergyOrb { ratio: 0.5 }");
        QVERIFY(shown.show());
        QCoreApplication::processEvents();
        auto *arc = shown.child<Arc>("arc");
        auto *face = shown.item->findChild<CarouselFace *>();
        auto *orb = shown.item->property("orb").value<Orb *>();
        QVERIFY(arc && face && orb);
        QVERIFY(orb->live());
        QVERIFY(!orb->ticking());
        QVERIFY(!orb->floating() && !orb->spinning());
        QVERIFY(!face->waiting());
        QVERIFY(!shown.item->property("bobbing").toBool());
        QVERIFY(!shown.item->property("turning").toBool());
        QVERIFY(!shown.item->property("settling").toBool());
        QCOMPARE(shown.child("outerRing")->parentItem()->y(), 3.0);
        QCOMPARE(arc->ratio(), 0.5);

        // A ratio change jumps; the pointer is ignored.
        shown.item->setProperty("ratio", 0.2);
        QCOMPARE(arc->ratio(), 0.2);
        orb->track(0, 0);
        QVERIFY(!orb->hovering());
        QVERIFY(!shown.item->property("settling").toBool());
    }

    // Turning reduce motion on mid-show stops the bob, the colours and the carousel; the rings
    // that already turn keep turning.
    void reduceMidShow()
    {
        Shown shown(engine, "EnergyOrb {}");
        QVERIFY(shown.show());
        auto *arc = shown.child<Arc>("arc");
        auto *face = shown.item->findChild<CarouselFace *>();
        auto *orb = shown.item->property("orb").value<Orb *>();
        QTRY_VERIFY(orb->ticking());
        QVERIFY(orb->flowing());
        QVERIFY(face->waiting());
        QVERIFY(shown.item->property("bobbing").toBool());
        QVERIFY(shown.item->property("turning").toBool());
        QSignalSpy colours(arc, &Arc::clockChanged);
        QVERIFY(colours.wait());

        reduce(true);
        QTRY_VERIFY(!orb->flowing());
        QVERIFY(!face->waiting());
        const double frozen = arc->clock();
        QVERIFY(!shown.item->property("bobbing").toBool());
        QCOMPARE(shown.child("outerRing")->parentItem()->y(), 3.0);
        QVERIFY(shown.item->property("turning").toBool());
        QSignalSpy frames(orb, &Orb::frame);
        QVERIFY(frames.wait());
        QCOMPARE(arc->clock(), frozen);
    }

    // With its window hidden the orb does not animate at all.
    void hiddenOrbIsStill()
    {
        Shown shown(engine, "EnergyOrb {}");
        QVERIFY(shown.show());
        auto *orb = shown.item->property("orb").value<Orb *>();
        auto *face = shown.item->findChild<CarouselFace *>();
        QTRY_VERIFY(orb->ticking());
        shown.window->hide();
        QTRY_VERIFY(!orb->ticking());
        QVERIFY(!face->waiting());
        QVERIFY(!shown.item->property("bobbing").toBool());
        QVERIFY(!shown.item->property("turning").toBool());
        shown.window->show();
        QTRY_VERIFY(orb->ticking());
        QVERIFY(shown.item->property("turning").toBool());
    }

    // The carousel steps through every model and wraps, marks or not.
    void carouselCycles_data()
    {
        QTest::addColumn<bool>("marks");
        QTest::newRow("with marks") << true;
        QTest::newRow("all marks missing") << false;
    }
    void carouselCycles()
    {
        QFETCH(bool, marks);
        QTemporaryDir empty;
        Shown shown(engine, "ModelCarousel {}");
        auto *face = shown.item->findChild<CarouselFace *>();
        QVERIFY(face);
        if (!marks) face->setFolder(empty.path());
        face->setInterval(60);
        QVERIFY(shown.show());
        QCOMPARE(face->index(), 0);
        QStringList names;
        for (int i = 0; i < 5; ++i) {
            names << face->name();
            QSignalSpy step(face, &CarouselFace::advanced);
            QVERIFY(step.wait());
        }
        QCOMPARE(face->index(), 0);
        QCOMPARE(names, QStringList({"GPT-6.3 Astra", "Claude Opus 5.5", "DeepSeek V4 Pro",
                                     "Kimi K3.1 Pro", "Gemini 4 Carbon"}));

        // The slide shows something where the mark would be: the mark or the fallback symbol.
        face->setProgress(1);
        QImage image(168, 168, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            face->paint(&p);
        }
        int inked = 0;
        for (int y = 40; y < 100; ++y)
            for (int x = 58; x < 110; ++x)
                inked += qAlpha(image.pixel(x, y)) > 100;
        QVERIFY(inked > 100);
    }

    void marksShipped()
    {
        QCOMPARE(FeaturedModel::marks().size(), FeaturedModel::allCases().size());
        QTemporaryDir dir;
        QFile broken(dir.filePath("kimi.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not an image");
        broken.close();
        QVERIFY(QFile::copy(":/ModelMarks/claude.png", dir.filePath("claude.png")));
        const auto found = FeaturedModel::marksIn(dir.path());
        QCOMPARE(found.keys(), QList<FeaturedModel::Case>{FeaturedModel::Claude});
        QVERIFY(!BrandAsset::image().isNull());
        QVERIFY(BrandAsset::load(dir.filePath("kimi.png")).isNull());
    }

    // Every symbol name maps to a glyph that the icon font has or to a drawing of our own.
    void symbols()
    {
        QFont font(Symbols::family());
        font.setPixelSize(18);
        const QRawFont raw = QRawFont::fromFont(font);
        QVERIFY(raw.isValid());
        QCOMPARE(raw.familyName(), QStringLiteral("Material Icons"));
        const QStringList names = Symbols::names();
        QVERIFY(names.size() >= 19);
        int drawn = 0;
        for (const QString &name : names) {
            const QString glyph = Symbols::glyph(name);
            if (Symbols::drawn(name)) {
                QVERIFY2(glyph.isEmpty(), qPrintable(name));
                ++drawn;
                continue;
            }
            QCOMPARE(glyph.size(), 1);
            QVERIFY2(raw.supportsCharacter(glyph.at(0)), qPrintable(name));
        }
        QVERIFY(drawn > 0);
        QVERIFY(Symbols::glyph("no.such.symbol").isEmpty());
        QVERIFY(!Symbols::drawn("no.such.symbol"));
    }

    // Distinct names look distinct on screen: each mark, shown at 24, differs from every other
    // one in more pixels than a short stroke covers.
    void marksDistinct_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : Symbols::names())
            QTest::newRow(qPrintable(name)) << name;
    }
    void marksDistinct()
    {
        QFETCH(QString, name);
        const QHash<QString, QImage> &all = marks();
        const QImage mine = all.value(name);
        QVERIFY(inked(mine) > 20);
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (it.key() == name) continue;
            int differ = 0;
            for (int y = 0; y < mine.height(); ++y)
                for (int x = 0; x < mine.width(); ++x)
                    differ += std::abs(ink(mine, x, y) - ink(*it, x, y)) > 0.5;
            QVERIFY2(differ >= 16,
                     qPrintable(QStringLiteral("%1 looks like %2").arg(name, it.key())));
        }
    }

    // The marks as the pages show them: the sidebar's house is an outline; the selected plan's
    // clock at 10 shows its hands; the orb's sparkle is one star and the sparkles are three.
    void marksAtTheirSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("pieces");    // separate inked shapes
        QTest::addColumn<double>("hollow"); // least share of clear pixels within the mark's disk
        QTest::newRow("house 15") << "house" << 15 << 1 << 0.45;
        QTest::newRow("clock.fill 10") << "clock-filled" << 10 << 1 << 0.1;
        QTest::newRow("sparkle 23") << "sparkle" << 23 << 1 << 0.0;
        QTest::newRow("sparkles 27") << "sparkles" << 27 << 3 << 0.0;
        QTest::newRow("square.stack.3d.up 11") << "layers" << 11 << 3 << 0.3;
    }
    void marksAtTheirSize()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(int, pieces);
        QFETCH(double, hollow);
        const QImage image = mark(name, size);
        QCOMPARE(shapes(image), pieces);
        // Within the disk the mark fills, how many pixels are (nearly) clear.
        const double c = image.width() / 2.0, r = size * 0.42;
        int inside = 0, clear = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (std::hypot(x + 0.5 - c, y + 0.5 - c) > r) continue;
                ++inside;
                clear += ink(image, x, y) < 0.25;
            }
        }
        QVERIFY2(clear >= hollow * inside,
                 qPrintable(QStringLiteral("%1 of %2 clear").arg(clear).arg(inside)));
    }

    // The dots of a hidden entry are as tall as the small letters of its font, one per letter,
    // and stay within the field when the entry is longer than the field is wide.
    void passwordDots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("least"); // dots at least on show
        QTest::addColumn<int>("most");
        QTest::newRow("short") << 300 << "secret" << 6 << 6;
        QTest::newRow("longer than the field") << 120 << QString(40, u'x') << 6 << 8;
    }
    void passwordDots()
    {
        QFETCH(int, width);
        QFETCH(QString, entry);
        QFETCH(int, least);
        QFETCH(int, most);
        Shown shown(engine, QStringLiteral("Field { width: %1; text: \"%2\"; "
                                           "echoMode: TextInput.Password }")
                                .arg(width)
                                .arg(entry)
                                .toUtf8());
        QVERIFY(shown.show());
        const QImage image = grab(shown.window.get(), shown.item.get());
        int top = image.height(), bottom = -1, left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (ink(image, x, y) <= 0.5) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        const QFontMetricsF metrics(shown.item->property("font").value<QFont>());
        QVERIFY(bottom >= top);
        QVERIFY2(std::abs((bottom - top + 1) - metrics.xHeight()) <= 1.5,
                 qPrintable(QStringLiteral("dots %1 high, small letters %2")
                                .arg(bottom - top + 1)
                                .arg(metrics.xHeight())));
        QVERIFY(left >= 10);
        QVERIFY(right < width - 10);
        const int dots = shapes(image);
        QVERIFY2(dots >= least && dots <= most, qPrintable(QString::number(dots)));
    }

    void markMetrics_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("corner");
        QTest::addColumn<double>("shadow");
        QTest::newRow("sidebar") << 36.0 << 8.64 << 5.4;
        QTest::newRow("panel") << 22.0 << 5.28 << 3.3;
        QTest::newRow("default") << 28.0 << 6.72 << 4.2;
    }
    void markMetrics()
    {
        QFETCH(double, size);
        QFETCH(double, corner);
        QFETCH(double, shadow);
        const QByteArray source =
            size == 28 ? "Mark {}" : "Mark { size: " + QByteArray::number(size) + " }";
        Shown shown(engine, source);
        QCOMPARE(shown.item->width(), size);
        QVERIFY(qFuzzyCompare(shown.item->property("cornerRadius").toDouble(), corner));
        QVERIFY(qFuzzyCompare(shown.item->property("shadowRadius").toDouble(), shadow));
    }

    // A disabled Primary is dimmed to 40 % and does not react; a disabled Secondary and Quiet
    // look disabled the same way (at full opacity they would pass for enabled ones).
    void buttons()
    {
        Shown shown(engine, "Column { property int clicks: 0\n"
                            "Primary { objectName: \"p\"; text: \"继续\"; enabled: false; "
                            "onClicked: parent.clicks++ }\n"
                            "Secondary { objectName: \"s\"; text: \"刷新\"; enabled: false }\n"
                            "Quiet { objectName: \"t\"; text: \"刷新\"; enabled: false }\n"
                            "Primary { objectName: \"q\"; text: \"兑换\"; blue: true; onClicked: "
                            "parent.clicks++ } }");
        QVERIFY(shown.show());
        auto *p = shown.child("p");
        auto *s = shown.child("s");
        auto *q = shown.child("q");
        QCOMPARE(p->opacity(), 0.4);
        QCOMPARE(s->opacity(), 0.4);
        QCOMPARE(shown.child("t")->opacity(), 0.4);
        QCOMPARE(q->opacity(), 1.0);
        QCOMPARE(p->height(), 42.0);
        QCOMPARE(s->height(), 40.0);
        QTest::mouseClick(shown.window.get(), Qt::LeftButton, {},
                          p->mapToScene({10, 10}).toPoint());
        QCOMPARE(shown.item->property("clicks").toInt(), 0);
        QTest::mouseClick(shown.window.get(), Qt::LeftButton, {},
                          q->mapToScene({10, 10}).toPoint());
        QCOMPARE(shown.item->property("clicks").toInt(), 1);
    }

    // The main window: fixed 1060 x 740, frameless, one instance raised by its identifier.
    void mainWindow()
    {
        QQmlApplicationEngine app;
        Shell::prepare(&app);
        // The window without a session: the frame alone, as before any account is known.
        app.setInitialProperties({{QStringLiteral("s"), QVariant::fromValue<QObject *>(nullptr)}});
        app.load(QUrl(QStringLiteral("qrc:/qt/qml/Lumora/MainWindow.qml")));
        QCOMPARE(app.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(app.rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(!window->isVisible());
        QCOMPARE(window->objectName(), QStringLiteral("main"));
        QCOMPARE(window->title(), QStringLiteral("Lumora"));
        QVERIFY(window->flags() & Qt::FramelessWindowHint);
        QCOMPARE(window->minimumSize(), QSize(1060, 740));
        QCOMPARE(window->maximumSize(), QSize(1060, 740));

        QVERIFY(Shell::instance()->openWindow(QStringLiteral("main")));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->size(), QSize(1060, 740));
        QCOMPARE(window->contentItem()->size(), QSizeF(1060, 740));

        auto mains = [] {
            int n = 0;
            for (QWindow *w : QGuiApplication::topLevelWindows())
                n += w->objectName() == QLatin1String("main");
            return n;
        };
        QVERIFY(Shell::instance()->openWindow(QStringLiteral("main")));
        QCOMPARE(mains(), 1);

        // Closing hides it while a tray lives on; opening again brings back the same window.
        Shell::instance()->setTray(true);
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        window->close();
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(Shell::instance()->openWindow(QStringLiteral("main")));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(mains(), 1);
        QCOMPARE(Shell::instance()->window(QStringLiteral("main")), window);

        window->showMinimized();
        QVERIFY(Shell::instance()->openWindow(QStringLiteral("main")));
        QTRY_VERIFY(!(window->windowState() & Qt::WindowMinimized));
        QCOMPARE(quitting.count(), 0);
        Shell::instance()->setTray(false);
        QVERIFY(!Shell::instance()->openWindow(QStringLiteral("elsewhere")));
    }

    // The program itself starts into one frameless 1060 x 740 window that cannot be resized.
    void programWindow()
    {
        const QString program = qEnvironmentVariable("LUMORA_BIN");
        QVERIFY(!program.isEmpty());
        Child lumora(program);
        QVERIFY(lumora.waitForStarted());
        // Top-level windows named "Lumora" of the program's own class.
        auto windows = [&] {
            QStringList found;
            for (const QString &line : outputOf("xwininfo", {"-root", "-tree"}).split('\n'))
                if (line.contains("\"Lumora\": (\"lumora\" \"lumora\")")) found << line.trimmed();
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(windows().size(), 1, 15000);
        QVERIFY2(windows().constFirst().contains(" 1060x740+"), qPrintable(windows().constFirst()));
        const QString id = windows().constFirst().section(' ', 0, 0);
        const QString hints = outputOf("xprop", {"-id", id, "WM_NORMAL_HINTS", "_MOTIF_WM_HINTS"});
        QVERIFY2(hints.contains("program specified minimum size: 1060 by 740"), qPrintable(hints));
        QVERIFY2(hints.contains("program specified maximum size: 1060 by 740"), qPrintable(hints));
        // No window decorations: the content reaches the top edge.
        QVERIFY2(hints.contains("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x1, 0x0"),
                 qPrintable(hints));
        QCOMPARE(lumora.state(), QProcess::Running);
    }
};

LUMORA_PORTAL_TEST_MAIN(TestUi)
#include "test_ui.moc"
