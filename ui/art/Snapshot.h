// A still picture of another item: `take()` has the scene graph draw `source` once, as its layer
// would, and the picture is shown in its place from then on. The software renderer repaints the
// whole square of a layer every frame anything in the window moves, while a picture that did not
// change is left alone, so parts that never change cost nothing per frame this way.
#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class Snapshot : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit Snapshot(QQuickItem *parent = nullptr);

    QQuickItem *source() const { return from; }
    void setSource(QQuickItem *item);
    // A picture is there to show.
    bool ready() const { return !picture.isNull(); }

    // Draws `source` anew; false when it cannot be drawn now (not in a shown window) or a
    // drawing is already under way.
    Q_INVOKABLE bool take();
    // Lets the picture go: `source` is what shows until the next one is taken.
    Q_INVOKABLE void clear();

signals:
    void sourceChanged();
    void readyChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    QPointer<QQuickItem> from;
    QImage picture;
    bool taking = false;
    bool fresh = false; // a picture the node does not show yet
};
