// Loading and drawing of the brand image.
#include "ui/art/Brand.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

QImage BrandAsset::load(const QString &file)
{
    if (!QFile::exists(file)) return {};
    return QImage(file);
}

const QImage &BrandAsset::image()
{
    static const QImage one = [] {
        QImage i = load(QString::fromLatin1(path));
        if (i.isNull()) qFatal("Lumora：程序缺少品牌图片 BrandMark.png，安装不完整。");
        return i;
    }();
    return one;
}

MarkImage::MarkImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(side + 2, side + 2);
}

void MarkImage::setEdge(double value)
{
    if (value == side || value <= 0) return;
    side = value;
    setImplicitSize(side + 2, side + 2);
    emit edgeChanged();
    update();
}

void MarkImage::paint(QPainter *painter)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    const double radius = side * 0.24;
    QPainterPath shape;
    shape.addRoundedRect(square, radius, radius);

    painter->save();
    painter->setClipPath(shape);
    painter->drawImage(square, BrandAsset::image());
    painter->restore();

    painter->setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.18), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(shape);
}
