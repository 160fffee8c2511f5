// One of the orb's dashed rings: a circle stroked 1 wide with dashes 5 on and 5 off, turned about
// its centre. The turn is applied to the dash pattern pixel by pixel instead of rotating a stroked
// path, so a frame costs one pass over the ring's few thousand pixels; the scene shows the ring's
// image as it is (FrameNode).
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

class DashedRing : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double diameter READ diameter WRITE setDiameter NOTIFY shapeChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY shapeChanged)
    Q_PROPERTY(double turn READ turn WRITE setTurn NOTIFY turnChanged)

public:
    explicit DashedRing(QQuickItem *parent = nullptr);

    double diameter() const { return across; }
    void setDiameter(double value);
    QColor strokeColor() const { return tone; }
    void setStrokeColor(const QColor &value);
    // Clockwise turn in degrees.
    double turn() const { return angle; }
    void setTurn(double value);

    // How much of a pixel `extent` points long, centred `along` points from where the dashes
    // start on a circle `length` round, the dashes cover.
    static double dashCover(double along, double length, double extent = 1);

    // The ring as it stands, for `dpr` device pixels a point.
    const QImage &render(double dpr);
    // Draws the ring at the item's origin, as the scene shows it.
    void paint(QPainter *painter);

signals:
    void shapeChanged();
    void turnChanged();

protected:
    void geometryChange(const QRectF &next, const QRectF &previous) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void layout(double dpr);

    // A pixel under the stroke: where it is in the image, how much of it the line covers across
    // its width, and how far round the circle it lies (clockwise from 3 o'clock, in points).
    struct Spot
    {
        int offset;
        float cover;
        float along;
    };

    double across = 232;
    QColor tone = QColor(122, 122, 122, 64);
    double angle = 0;
    bool stale = true;
    std::vector<Spot> spots;
    QImage frame;
    // The image before: the frame shown last still lends its pixels to the scene's texture, so
    // the next one is drawn into the other image rather than into a copy made on writing.
    QImage spare;
};
