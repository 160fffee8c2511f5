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
