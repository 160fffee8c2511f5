// A soft shadow (or glow) of a rounded rectangle: laid over the shape it belongs to, it draws the
// shape blurred and offset, spilling outside its own bounds. The blurred image is made once per
// change of shape or colour, so an unchanged shadow costs one textured quad per frame, with every
// scene graph backend (the software one has no shader effects). It is made on the thread pool
// from the polish pass, so that the shadows of a frame are blurred side by side while the rest
// of the scene is prepared; a shape already known when the item is complete starts then.
#pragma once

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class Shadow : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(double dx READ dx WRITE setDx NOTIFY changed)
    Q_PROPERTY(double dy READ dy WRITE setDy NOTIFY changed)

public:
    explicit Shadow(QQuickItem *parent = nullptr);

    QColor color() const { return tone; }
    void setColor(const QColor &value);
    // The blur radius: how far the shadow fades out beyond the shape.
    double blur() const { return spread; }
    void setBlur(double value);
    // Corner radius of the shape; half the shorter edge or more makes a circle or capsule.
    double radius() const { return corner; }
    void setRadius(double value);
    double dx() const { return shift.x(); }
    void setDx(double value);
    double dy() const { return shift.y(); }
    void setDy(double value);

    // The blurred shape of `size` with `margin` room on every side, in `color`.
    static QImage render(QSizeF size, double radius, double blur, QColor color, int *margin);

signals:
    void changed();

protected:
    void componentComplete() override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &next, const QRectF &previous) override;
    // A hidden shadow lets its image go (a glow is megabytes) and is made anew when shown.
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void dirty();
    // Room around the shape for a blur radius of `blur`.
    static int room(double blur);

    QColor tone = QColor(0, 0, 0, 40);
    double spread = 10;
    double corner = 0;
    QPointF shift;
    bool stale = true;
    QImage image;
    int margin = 0;

    // The image under way for the shape it was asked for; used when that is still the shape.
    struct Job
    {
        QSizeF size;
        double corner = 0;
        double spread = 0;
        QColor tone;
        QFuture<QImage> image;
    } job;
};
