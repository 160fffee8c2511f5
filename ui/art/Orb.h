// The rules behind the credit orb: the arc's colour cycle, the clamping of the credit ratio and the
// pointer tracking that tilts the orb. Kept out of QML so that they can be checked without a
// window.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <cmath>

// A colour as hue, saturation and brightness, each in 0...1.
struct Hsb
{
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
    QColor color() const
    {
        return QColor::fromHsvF(float(hue), float(saturation), float(brightness));
    }
};

// The arc's colour cycle: four stops eased into each other, repeating with period 1, so any finite
// number maps to a colour.
Hsb aiColor(double x);

// Credit ratios are drawn limited to 0...1: a negative balance is an empty arc, extra credit a full
// one.
double clampRatio(double ratio);

// The bob's offset `seconds` into its motion: from +3 to -5 and back, 3 seconds each way with an
// ease-in-out curve.
double bobOffset(double seconds);

// View state of one EnergyOrb: what the pointer does to it, how far its arc reaches, and its idle
// motion (the bob, the two ring turns and the clock of the arc's colours). The idle motion runs on
// one timer at `frameRate` while the orb is on screen, so the whole orb redraws at most that often;
// with the orb hidden the timer stops.
class Orb : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double ratio READ ratio WRITE setRatio NOTIFY ratioChanged)
    Q_PROPERTY(double arc READ arc NOTIFY ratioChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(QPointF parallax READ parallax NOTIFY changed)
    Q_PROPERTY(QPointF pointer READ pointer NOTIFY changed)
    Q_PROPERTY(bool hovering READ hovering NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
    Q_PROPERTY(int frameRate READ frameRate WRITE setFrameRate NOTIFY liveChanged)
    Q_PROPERTY(bool floating READ floating NOTIFY idleChanged)
    Q_PROPERTY(bool spinning READ spinning NOTIFY idleChanged)
    Q_PROPERTY(bool ticking READ ticking NOTIFY idleChanged)
    Q_PROPERTY(bool bobbing READ bobbing NOTIFY idleChanged)
    Q_PROPERTY(bool turning READ turning NOTIFY idleChanged)
    Q_PROPERTY(bool flowing READ flowing NOTIFY idleChanged)
    Q_PROPERTY(double bob READ bob NOTIFY frame)
    Q_PROPERTY(double outerTurn READ outerTurn NOTIFY frame)
    Q_PROPERTY(double innerTurn READ innerTurn NOTIFY frame)
    Q_PROPERTY(double clock READ clock NOTIFY frame)

public:
    explicit Orb(QObject *parent = nullptr);

    double ratio() const { return raw; }
    void setRatio(double value);
    double arc() const { return clampRatio(raw); }

    bool reduceMotion() const { return reduce; }
    void setReduceMotion(bool on);

    // Edge of the square the pointer is tracked in.
    double size() const { return edge; }
    void setSize(double value);

    // Normalised pointer position over the orb, each coordinate in -1...1.
    QPointF parallax() const { return spot; }
    // The offset the layers follow: the parallax, or none while motion is reduced.
    QPointF pointer() const { return reduce ? QPointF() : spot; }
    bool hovering() const { return hover; }
    // The orb gives way a little under the pointer, unless motion is reduced.
    double scale() const { return hover && !reduce ? 0.97 : 1.0; }

    // On screen: visible in a shown window. Each time the orb comes on screen with motion
    // allowed, the idle motion starts (and then stays started).
    bool live() const { return shown; }
    void setLive(bool on);
    // Redraws per second of the idle motion.
    int frameRate() const { return rate; }
    void setFrameRate(int perSecond);

    bool floating() const { return floats; }
    bool spinning() const { return spins; }
    // The idle timer runs.
    bool ticking() const { return timer.isActive(); }
    bool bobbing() const { return ticking() && floats && !reduce; }
    bool turning() const { return ticking() && spins; }
    bool flowing() const { return ticking() && !reduce; }

    // Vertical offset of the orb: the bob, or +3 at rest and while motion is reduced. Kept to
    // whole points, so the orb's images are copied, not resampled, and a frame changes the bob
    // only a few times a second.
    double bob() const { return floats && !reduce ? std::round(bobOffset(bobTime)) : 3.0; }
    // Angles of the outer ring (clockwise, once in 16 s) and the inner one (counter-clockwise,
    // once in 12 s), in degrees.
    double outerTurn() const;
    double innerTurn() const;
    // Seconds since 2001-01-01 00:00 UTC at which the arc's colours stand; frozen while reduced.
    double clock() const { return colours; }

    // Advances the idle motion by `seconds` as one frame would (the timer calls it).
    void advance(double seconds);

    // A hover event at (x, y) in the square's own coordinates.
    Q_INVOKABLE void track(double x, double y);
    // The pointer left the square.
    Q_INVOKABLE void leave();

signals:
    void ratioChanged();
    void changed();
    void liveChanged();
    void idleChanged();
    void frame();

private:
    void retime();
    void tick();

    double raw = 1.0;
    double edge = 250;
    bool reduce = false;
    bool hover = false;
    QPointF spot;

    bool shown = false;
    bool floats = false;
    bool spins = false;
    int rate = 30;
    double bobTime = 0;  // seconds of bobbing so far
    double spinTime = 0; // seconds of turning so far
    double colours = 0;
    QTimer timer;
    QElapsedTimer since;
};

// The ratio rules for QML: clamping, the fill of a bar, the arc colours.
class Gauge : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static double clamp(double ratio) { return clampRatio(ratio); }
    // The filled width of a bar `width` wide at `ratio`.
    Q_INVOKABLE static double fill(double width, double ratio) { return width * clampRatio(ratio); }
    Q_INVOKABLE static QColor arcColor(double x) { return aiColor(x).color(); }
};
