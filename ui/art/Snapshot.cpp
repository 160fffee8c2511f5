// Still pictures of items.
#include "ui/art/Snapshot.h"

#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

Snapshot::Snapshot(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void Snapshot::setSource(QQuickItem *item)
{
    if (item == from) return;
    from = item;
    emit sourceChanged();
    clear();
}

bool Snapshot::take()
{
    if (taking || !from || !window() || !window()->isVisible() || !from->isVisible()) return false;
    const double dpr = window()->effectiveDevicePixelRatio();
    const QSize size(int(std::ceil(from->width() * dpr)), int(std::ceil(from->height() * dpr)));
    if (size.isEmpty()) return false;
    const QSharedPointer<QQuickItemGrabResult> result = from->grabToImage(size);
    if (!result) return false;
    taking = true;
    connect(result.data(), &QQuickItemGrabResult::ready, this, [this, result, dpr] {
        taking = false;
        picture = result->image();
        picture.setDevicePixelRatio(dpr);
        fresh = true;
        update();
        emit readyChanged();
    });
    return true;
}

void Snapshot::clear()
{
    if (picture.isNull()) return;
    picture = QImage();
    fresh = true;
    update();
    emit readyChanged();
}

QSGNode *Snapshot::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (picture.isNull() || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // Pixel for pixel, as the layer it stands in for is drawn.
        node->setFiltering(QSGTexture::Nearest);
        node->setOwnsTexture(true);
        fresh = true;
    }
    if (fresh) {
        // A node that owns its texture deletes the one it showed when given another.
        node->setTexture(window()->createTextureFromImage(picture));
        fresh = false;
    }
    node->setRect(QRectF(0, 0, width(), height()));
    return node;
}
