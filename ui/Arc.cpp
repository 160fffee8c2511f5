// Drawing of the credit arc and its per-frame colour flow.
#include "Arc.h"

#include "Orb.h"

#include <QConicalGradient>
#include <QDateTime>
#include <QPainter>
#include <QQuickWindow>

#include <cmath>

namespace {

// 2001-01-01 00:00 UTC in seconds since 1970: the clock the colour flow is defined against.
constexpr double reference = 978307200.0;

// How far the colour cycle moves per second.
constexpr double drift = 0.175;

double now()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0 - reference;
}

} // namespace

ArcFrames::ArcFrames(Arc *arc) : arc(arc) {}

void ArcFrames::updateCurrentTime(int time)
{
    // The animation driver may tick faster than the display; 60 redraws a second are enough.
    if (time - last < 16 && time >= last) return;
    last = time;
    arc->update();
}

Arc::Arc(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    clock = now();
    connect(&frames, &QAbstractAnimation::stateChanged, this, &Arc::tickingChanged);
}

double Arc::phase(double seconds)
{
    return seconds * drift;
}

void Arc::setRatio(double value)
{
    if (value == share) return;
    share = value;
    emit ratioChanged();
    update();
}

void Arc::setDiameter(double value)
{
    if (value == across) return;
    across = value;
    emit shapeChanged();
    update();
}

void Arc::setLineWidth(double value)
{
    if (value == line) return;
    line = value;
    emit shapeChanged();
    update();
}

void Arc::setFlowing(bool on)
{
    if (on == flow) return;
    flow = on;
    emit flowingChanged();
    retime();
}

void Arc::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange) retime();
}

void Arc::retime()
{
    // Only a flowing arc that is part of a scene and visible is worth a redraw per frame.
    const bool run = flow && isVisible() && window();
    if (run && frames.state() != QAbstractAnimation::Running)
        frames.start();
    else if (!run && frames.state() == QAbstractAnimation::Running)
        frames.stop();
}

void Arc::paint(QPainter *painter)
{
    const double r = clampRatio(share);
    if (r <= 0) return;
    if (flow) clock = now();

    const QPointF centre(width() / 2, height() / 2);
    const double base = phase(clock);

    // Qt's conical gradient runs counter-clockwise from its start angle; the arc's colours run
    // clockwise from 12 o'clock, so colour i sits at position 1 - i/32 of a gradient started at
    // 90°.
    QConicalGradient gradient(centre, 90);
    for (int i = 0; i <= 32; ++i)
        gradient.setColorAt(1.0 - i / 32.0, aiColor(i / 32.0 + base).color());

    QPen pen(QBrush(gradient), line, Qt::SolidLine, Qt::RoundCap);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const QRectF circle(centre.x() - across / 2, centre.y() - across / 2, across, across);
    if (r >= 1)
        painter->drawEllipse(circle);
    else
        painter->drawArc(circle, 90 * 16, -int(std::lround(r * 360 * 16)));
}
