// Drawing of the dashed rings.
#include "ui/art/DashedRing.h"

#include "ui/art/FrameNode.h"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double dash = 5;
constexpr double gap = 5;
constexpr double period = dash + gap;
// The raster engine draws the dashes of a thin stroke with flat ends and inks an antialiased
// line 1 wide at about 0.9 of its area; the rings keep that weight.
constexpr double cap = 0;
constexpr double weight = 0.9;

// Length of [a, b] inside [lo, hi].
double overlap(double a, double b, double lo, double hi)
{
    return std::max(0.0, std::min(b, hi) - std::max(a, lo));
}

// dashCover() for a pixel that lies wholly inside one dash or one gap, away from where the circle
// closes: most of a ring's pixels. The result is the one dashCover() gives, to the bit, as the
// same differences are taken; -1 where it has to look further.
double plainCover(double along, double length, double extent)
{
    const double a = along - extent / 2, b = along + extent / 2;
    // Near the closing point the copies either side of it count as well.
    if (a < extent || b > length - extent) return -1;
    const double start = std::floor(a / period) * period;
    if (start > a || a - start >= period) return -1; // at the edge of a float's precision
    const double end = std::min(start + dash, length);
    if (b <= end) return std::min(1.0, (b - a) / extent);
    if (a >= end && b <= start + period) return 0;
    return -1;
}

} // namespace

DashedRing::DashedRing(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void DashedRing::setDiameter(double value)
{
    if (value == across || value <= 0) return;
    across = value;
    stale = true;
    emit shapeChanged();
    update();
}

void DashedRing::setStrokeColor(const QColor &value)
{
    if (value == tone) return;
    tone = value;
    emit shapeChanged();
    update();
}

void DashedRing::setTurn(double value)
{
    if (value == angle) return;
    angle = value;
    emit turnChanged();
    update();
}

void DashedRing::geometryChange(const QRectF &next, const QRectF &previous)
{
    QQuickItem::geometryChange(next, previous);
    if (next.size() != previous.size()) {
        stale = true;
        update();
    }
}

double DashedRing::dashCover(double along, double length, double extent)
{
    // The pattern starts afresh where the circle closes, so the dashes either side of that point
    // count as well.
    double covered = 0;
    for (double s : {along, along - length, along + length}) {
        const double a = s - extent / 2, b = s + extent / 2;
        if (b < -cap || a > length + cap) continue;
        const int first = std::max(0, int(std::floor((a - dash - cap) / period)));
        for (int k = first; k * period <= b + cap && k * period < length; ++k) {
            const double start = k * period;
            const double end = std::min(start + dash, length);
            covered += overlap(a, b, start - cap, end + cap);
        }
    }
    return std::min(1.0, covered / extent);
}

void DashedRing::layout(double dpr)
{
    stale = false;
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

    // In device pixels: the line is dpr wide.
    const double r = across / 2 * dpr;
    const double half = dpr / 2;
    const double cx = width() * dpr / 2, cy = height() * dpr / 2;
    const int stride = int(frame.bytesPerLine() / 4);
    for (int y = 0; y < h; ++y) {
        const double dy = y + 0.5 - cy;
        if (std::abs(dy) > r + half + 1) continue;
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - cx;
            // The line covers a pixel by how far the pixel reaches into it.
            const double distance = std::abs(std::hypot(dx, dy) - r);
            const double cover = weight * std::min(1.0, half + 0.5 - distance);
            if (cover <= 0) continue;
            double phi = std::atan2(dy, dx); // clockwise from 3 o'clock, y pointing down
            if (phi < 0) phi += 2 * std::numbers::pi;
            spots.push_back({y * stride + x, float(cover), float(phi * r / dpr)});
        }
    }
}

const QImage &DashedRing::render(double dpr)
{
    if (stale || frame.devicePixelRatio() != dpr) layout(dpr);
    if (frame.isNull()) return frame;

    const double r = across / 2;
    const double length = 2 * std::numbers::pi * r;
    double shift = std::fmod(angle / 360.0, 1.0) * length;
    if (shift < 0) shift += length;

    const QRgb colour = tone.rgba();
    const double alpha = qAlpha(colour) / 255.0;
    const double red = qRed(colour) * alpha, green = qGreen(colour) * alpha,
                 blue = qBlue(colour) * alpha, opaque = 255 * alpha;
    std::swap(frame, spare);
    auto *bits = reinterpret_cast<QRgb *>(frame.bits());
    for (const Spot &spot : spots) {
        double s = spot.along - shift;
        if (s < 0) s += length;
        double covered = plainCover(s, length, 1 / dpr);
        if (covered < 0) covered = dashCover(s, length, 1 / dpr);
        const double c = spot.cover * covered;
        bits[spot.offset] = c <= 0 ? 0
                                   : qRgba(qRound(red * c), qRound(green * c), qRound(blue * c),
                                           qRound(opaque * c));
    }
    return frame;
}

void DashedRing::paint(QPainter *painter)
{
    const QImage &image = render(painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    if (!image.isNull()) painter->drawImage(QPointF(0, 0), image);
}

QSGNode *DashedRing::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (!window()) return showFrame(nullptr, old, QImage());
    const QImage &image = render(window()->effectiveDevicePixelRatio());
    return showFrame(window(), old, spots.empty() ? QImage() : image);
}
