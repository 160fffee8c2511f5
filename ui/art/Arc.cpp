// Drawing of the credit arc.
#include "ui/art/Arc.h"

#include "ui/art/FrameNode.h"
#include "ui/art/Orb.h"

#include <QPainter>
#include <QQuickWindow>

#include <cmath>
#include <numbers>

Arc::Arc(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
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
    stale = true;
    emit shapeChanged();
    update();
}

void Arc::setLineWidth(double value)
{
    if (value == line) return;
    line = value;
    stale = true;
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

void Arc::geometryChange(const QRectF &next, const QRectF &previous)
{
    QQuickItem::geometryChange(next, previous);
    if (next.size() != previous.size()) {
        stale = true;
        update();
    }
}

std::array<unsigned int, Arc::steps> Arc::gradient(double phase)
{
    std::array<QRgb, 33> colours;
    for (int i = 0; i <= 32; ++i)
        colours[size_t(i)] = aiColor(i / 32.0 + phase).color().rgb();

    std::array<unsigned int, steps> table;
    for (int k = 0; k < steps; ++k) {
        const double at = (k + 0.5) * 32.0 / steps;
        const int i = std::min(31, int(at));
        const double u = at - i;
        const QRgb a = colours[size_t(i)], b = colours[size_t(i) + 1];
        auto mix = [u](int x, int y) { return qRound(x + (y - x) * u); };
        table[size_t(k)] =
            qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
    }
    return table;
}

void Arc::layout(double dpr)
{
    stale = false;
    laid = clampRatio(share);
    spots.clear();
    const int w = int(std::ceil(width() * dpr)), h = int(std::ceil(height() * dpr));
    if (w <= 0 || h <= 0) {
        frame = spare = QImage();
        return;
    }
    frame = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    frame.setDevicePixelRatio(dpr);
    spare = frame.copy();
    if (laid <= 0) return;

    // The stroke's coverage: the circle from 12 o'clock clockwise, round caps.
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    mask.setDevicePixelRatio(dpr);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, line, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF circle(width() / 2 - across / 2, height() / 2 - across / 2, across, across);
        if (laid >= 1)
            p.drawEllipse(circle);
        else
            p.drawArc(circle, 90 * 16, -int(std::lround(laid * 360 * 16)));
    }

    const double cx = w / 2.0, cy = h / 2.0;
    const int stride = int(frame.bytesPerLine() / 4);
    for (int y = 0; y < h; ++y) {
        const uchar *row = mask.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (!row[x]) continue;
            // Clockwise from 12 o'clock, y pointing down.
            double turn = std::atan2(x + 0.5 - cx, cy - (y + 0.5)) / (2 * std::numbers::pi);
            if (turn < 0) turn += 1;
            const int step = std::min(steps - 1, int(turn * steps));
            spots.push_back({y * stride + x, (unsigned short)step, row[x]});
        }
    }
}

const QImage &Arc::render(double dpr)
{
    if (stale || laid != clampRatio(share) || frame.devicePixelRatio() != dpr) layout(dpr);
    if (spots.empty()) return frame;

    const auto table = gradient(phase(seconds));
    std::swap(frame, spare);
    auto *bits = reinterpret_cast<QRgb *>(frame.bits());
    for (const Spot &spot : spots) {
        const QRgb c = table[spot.step];
        const int a = spot.cover;
        bits[spot.offset] = qRgba((qRed(c) * a + 127) / 255, (qGreen(c) * a + 127) / 255,
                                  (qBlue(c) * a + 127) / 255, a);
    }
    return frame;
}

void Arc::paint(QPainter *painter)
{
    const QImage &image = render(painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    if (!spots.empty()) painter->drawImage(QPointF(0, 0), image);
}

QSGNode *Arc::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (!window()) return showFrame(nullptr, old, QImage());
    const QImage &image = render(window()->effectiveDevicePixelRatio());
    return showFrame(window(), old, spots.empty() ? QImage() : image);
}
