// Drawing of the credit arc.
#include "Arc.h"

#include "Orb.h"

#include <QConicalGradient>
#include <QPainter>

#include <cmath>

Arc::Arc(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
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

void Arc::setClock(double value)
{
    if (value == seconds) return;
    seconds = value;
    emit clockChanged();
    if (clampRatio(share) > 0) update();
}

void Arc::paint(QPainter *painter)
{
    const double r = clampRatio(share);
    if (r <= 0) return;

    const QPointF centre(width() / 2, height() / 2);
    const double base = phase(seconds);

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
