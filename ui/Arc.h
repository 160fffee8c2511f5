// The orb's credit arc: a stroked circle trimmed to the credit ratio, coloured by an angular
// gradient of 33 colours from aiColor that flows with the clock while `flowing` is set.
#pragma once

#include <QAbstractAnimation>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class Arc;

// Asks the arc for one redraw per frame of the animation driver, at most 60 a second.
class ArcFrames : public QAbstractAnimation
{
public:
    explicit ArcFrames(Arc *arc);
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int time) override;

private:
    Arc *arc;
    int last = -1000;
};

class Arc : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double ratio READ ratio WRITE setRatio NOTIFY ratioChanged)
    Q_PROPERTY(double diameter READ diameter WRITE setDiameter NOTIFY shapeChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY shapeChanged)
    Q_PROPERTY(bool flowing READ flowing WRITE setFlowing NOTIFY flowingChanged)
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)

public:
    explicit Arc(QQuickItem *parent = nullptr);

    // The drawn share of the circle; values outside 0...1 are drawn clamped.
    double ratio() const { return share; }
    void setRatio(double value);
    double diameter() const { return across; }
    void setDiameter(double value);
    double lineWidth() const { return line; }
    void setLineWidth(double value);

    // The colours follow the clock; when cleared they stay where they were.
    bool flowing() const { return flow; }
    void setFlowing(bool on);
    // The per-frame redraw is running.
    bool ticking() const { return frames.state() == QAbstractAnimation::Running; }

    // The phase of the colour cycle at `seconds` since 2001-01-01 00:00 UTC.
    static double phase(double seconds);

    void paint(QPainter *painter) override;

signals:
    void ratioChanged();
    void shapeChanged();
    void flowingChanged();
    void tickingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void retime();

    double share = 1.0;
    double across = 184;
    double line = 7;
    bool flow = false;
    double clock = 0; // seconds since 2001-01-01 of the colours on show
    ArcFrames frames{this};
};
