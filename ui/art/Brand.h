// The brand image and its rounded, edged drawing. The image ships as the resource "BrandMark.png";
// a program without it is broken and stops at first use.
#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace BrandAsset {

// Resource path of the brand image.
inline constexpr const char *path = ":/BrandMark.png";

// The decoded brand image, loaded once per process; stops the program with "Missing BrandMark.png"
// when the resource is absent or does not decode.
const QImage &image();

// The image at `file`, or a null image when it is absent or does not decode.
QImage load(const QString &file);

} // namespace BrandAsset

// The brand image in a square, clipped to corners of 0.24 of its edge and edged with a faint white
// line; `Mark` adds the shadow and the accessible name.
class MarkImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double edge READ edge WRITE setEdge NOTIFY edgeChanged)

public:
    explicit MarkImage(QQuickItem *parent = nullptr);

    // Edge length of the mark; the item is one point larger on each side for the edge line.
    double edge() const { return side; }
    void setEdge(double value);

    void paint(QPainter *painter) override;

signals:
    void edgeChanged();

private:
    double side = 28;
};
