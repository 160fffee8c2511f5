// The orb's credit arc: a stroked circle trimmed to the credit ratio, coloured by an angular
// gradient of 33 colours from aiColor that stand where `clock` puts them. The arc's shape is drawn
// once per ratio into a coverage mask; a frame only recolours the mask's pixels from a table of
// the gradient, so the colour flow costs a pass over a few thousand pixels; the scene shows the
// arc's image as it is (FrameNode).
#pragma once

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <vector>

class Arc : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double ratio READ ratio WRITE setRatio NOTIFY ratioChanged)
    Q_PROPERTY(double diameter READ diameter WRITE setDiameter NOTIFY shapeChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY shapeChanged)
    Q_PROPERTY(double clock READ clock WRITE setClock NOTIFY clockChanged)

public:
    explicit Arc(QQuickItem *parent = nullptr);

    // The drawn share of the circle; values outside 0...1 are drawn clamped.
    double ratio() const { return share; }
    void setRatio(double value);
    double diameter() const { return across; }
    void setDiameter(double value);
    double lineWidth() const { return line; }
    void setLineWidth(double value);

    // Seconds since 2001-01-01 00:00 UTC: the colours move on by 0.175 of their cycle a second.
    double clock() const { return seconds; }
    void setClock(double value);

    // The phase of the colour cycle at `seconds`.
    static double phase(double seconds) { return seconds * 0.175; }

    // Entries of the gradient table: one per step round the circle, clockwise from 12 o'clock.
    static constexpr int steps = 1024;
    // The gradient at `phase`: colour i of the 33 at i/32 of the way round, blended in between.
    static std::array<unsigned int, steps> gradient(double phase);

    // The arc as it stands, for `dpr` device pixels a point.
    const QImage &render(double dpr);
    // Draws the arc at the item's origin, as the scene shows it.
    void paint(QPainter *painter);

signals:
    void ratioChanged();
    void shapeChanged();
    void clockChanged();

protected:
    void geometryChange(const QRectF &next, const QRectF &previous) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void layout(double dpr);

    // A pixel under the arc: where it is in the image, how much the stroke covers it and its
    // entry in the gradient table.
    struct Spot
    {
        int offset;
        unsigned short step;
        unsigned char cover;
    };

    double share = 1.0;
    double across = 184;
    double line = 7;
    double seconds = 0;
    bool stale = true;
    double laid = -1; // the clamped ratio the mask was drawn for
    std::vector<Spot> spots;
    QImage frame;
    // The image before: the frame shown last still lends its pixels to the scene's texture, so
    // the next one is drawn into the other image rather than into a copy made on writing.
    QImage spare;
};
