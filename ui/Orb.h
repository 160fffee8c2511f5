// The rules behind the credit orb: the arc's colour cycle, the clamping of the credit ratio and the
// pointer tracking that tilts the orb. Kept out of QML so that they can be checked without a
// window.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

// A colour as hue, saturation and brightness, each in 0...1.
struct Hsb
{
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
    QColor color() const { return QColor::fromHsvF(hue, saturation, brightness); }
};

// The arc's colour cycle: four stops eased into each other, repeating with period 1, so any finite
// number maps to a colour.
Hsb aiColor(double x);

// Credit ratios are drawn limited to 0...1: a negative balance is an empty arc, extra credit a full
// one.
double clampRatio(double ratio);

// View state of one EnergyOrb: what the pointer does to it and how far its arc reaches.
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

    // A hover event at (x, y) in the square's own coordinates.
    Q_INVOKABLE void track(double x, double y);
    // The pointer left the square.
    Q_INVOKABLE void leave();

signals:
    void ratioChanged();
    void changed();

private:
    double raw = 1.0;
    double edge = 250;
    bool reduce = false;
    bool hover = false;
    QPointF spot;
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
