// Drawing of the tray's status image. The geometry is given with the origin at the lower left and
// y upwards; `up` turns such a rectangle into the painter's y-down coordinates.
#include "ui/tray/StatusImage.h"

#include "session/Formats.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace {

constexpr qreal tall = 18;
constexpr qreal signedWidth = 62;
constexpr qreal signedOutWidth = 72;

QRectF up(qreal x, qreal y, qreal w, qreal h)
{
    return {x, tall - y - h, w, h};
}

QFont face(int pixels, QFont::Weight weight)
{
    // Noto Sans CJK SC, the program's system font; its digits all share one advance, which is
    // what the percentage needs so that it does not shift as the figure changes.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixels);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Draws `text` with its left edge at `left` and its box vertically centred in the image. A text
// wider than `room` (a long negative percentage, or "100%" in this font's wide percent sign) is
// narrowed to fit rather than cut off at the image's edge.
void write(QPainter &p, const QString &text, const QFont &font, qreal left, qreal room)
{
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text);
    const qreal top = (tall - metrics.height()) / 2;
    p.save();
    p.setFont(font);
    p.translate(left, top + metrics.ascent());
    if (width > room) p.scale(room / width, 1);
    p.drawText(QPointF(0, 0), text);
    p.restore();
}

QPainterPath rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

QImage menuBarImage(double ratio, bool signedIn, qreal scale)
{
    const qreal width = signedIn ? signedWidth : signedOutWidth;
    QImage image(QSize(qCeil(width * scale), qCeil(tall * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    if (!signedIn) {
        const QFont font = face(12, QFont::DemiBold);
        const qreal text = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Lumora"));
        p.setPen(Qt::black);
        write(p, QStringLiteral("Lumora"), font, (width - text) / 2, width);
        return image;
    }

    // Outline.
    p.setPen(QPen(QColor(0, 0, 0, qRound(0.45 * 255)), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rounded(up(2, 4, 30, 10), 5));

    // Fill: the inner rectangle up to the limited ratio, clipped to the inner rounded shape. A
    // fill of half a point or less is not drawn, so a nearly empty gauge reads as empty.
    const qreal fill = 26 * std::clamp(ratio, 0.0, 1.0);
    if (fill > 0.5) {
        p.save();
        p.setClipPath(rounded(up(3.6, 5.6, 26.8, 6.8), 3.4));
        p.fillRect(up(4, 6, fill, 6), Qt::black);
        p.restore();
    }

    p.setPen(Qt::black);
    write(p, Formats::roundedPercent(ratio), face(11, QFont::Medium), 36, width - 36);
    return image;
}

QImage inked(const QImage &image, const QColor &ink)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), ink);
    return out;
}

namespace {

// Shares of the slot: the plate fills it; the ring lies `inset` inside the plate's edge, `stroke`
// wide. Both have a floor in pixels so that the smallest slots keep a ring of two whole pixels.
qreal insetFor(int pixels)
{
    return std::max(1.5, pixels / 16.0);
}
qreal strokeFor(int pixels)
{
    return std::max(2.0, pixels / 12.8);
}

// Plate and ink: the plate dark enough that white on it stands out on any panel, and light
// enough that on a dark panel it does not read as a hole.
const QColor plate(0, 0, 0, 190);
const QColor ink(255, 255, 255);
const QColor track(255, 255, 255, 95);

// The ring's box for a slot of `pixels`.
QRectF ringBox(int pixels)
{
    const qreal r = pixels / 2.0 - insetFor(pixels) - strokeFor(pixels) / 2;
    const QPointF c(pixels / 2.0, pixels / 2.0);
    return {c.x() - r, c.y() - r, 2 * r, 2 * r};
}

void drawDigits(QPainter &p, const QString &text, int pixels)
{
    // The room inside the ring, less a pixel of air on each side.
    const qreal room = pixels - 2 * (insetFor(pixels) + strokeFor(pixels)) - 2;
    QFont font = face(qRound(room * 0.78), QFont::Bold);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    const QFontMetricsF metrics(font);
    // Centred on the digits' own ink, not on the line box (which carries room for accents).
    const QRectF tight = metrics.tightBoundingRect(text);
    const qreal width = metrics.horizontalAdvance(text);
    p.save();
    p.setFont(font);
    p.setPen(ink);
    p.translate(pixels / 2.0, pixels / 2.0);
    // Three digits ("100") are narrowed to the room rather than cut by the ring.
    if (width > room) p.scale(room / width, 1);
    p.drawText(QPointF(-width / 2, -tight.center().y()), text);
    p.restore();
}

} // namespace

QList<int> traySizes()
{
    return {16, 22, 24, 32, 44, 48, 64, 96};
}

QString trayDigits(double ratio)
{
    QString text = Formats::roundedPercent(ratio);
    if (text.endsWith(u'%')) text.chop(1);
    return text;
}

QImage trayImage(double ratio, bool signedIn, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    p.setPen(Qt::NoPen);
    p.setBrush(plate);
    p.drawEllipse(QRectF(0.5, 0.5, pixels - 1, pixels - 1));
    p.setBrush(Qt::NoBrush);

    const qreal stroke = strokeFor(pixels);
    const QRectF ring = ringBox(pixels);
    if (!signedIn) {
        // The mark: a ring open at the top left, a dot where it begins, a disc in its middle.
        QPen pen(ink, stroke);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawArc(ring, 100 * 16, -300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const qreal disc = pixels * 0.17;
        p.drawEllipse(QPointF(pixels / 2.0, pixels / 2.0), disc, disc);
        return image;
    }

    p.setPen(QPen(track, stroke));
    p.drawEllipse(ring);
    // The filled share, from the top clockwise; a share too small to show a pixel's arc at this
    // size is not drawn, so a nearly empty gauge reads as empty.
    const double share = std::clamp(ratio, 0.0, 1.0);
    const qreal length = share * M_PI * ring.width();
    if (length >= 0.75) {
        QPen pen(ink, stroke);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        if (share >= 1)
            p.drawEllipse(ring);
        else
            p.drawArc(ring, 90 * 16, -qRound(share * 360 * 16));
    }
    if (pixels >= digitsFrom) drawDigits(p, trayDigits(ratio), pixels);
    return image;
}
