// Showing an image drawn anew for each frame.
#include "ui/art/FrameNode.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <memory>

namespace {

// The image node under a node that keeps its texture: the texture of the frame before can go
// only once the image node shows the next one.
class FrameNode : public QSGNode
{
public:
    explicit FrameNode(QQuickWindow *window) : image(window->createImageNode())
    {
        image->setFiltering(QSGTexture::Nearest);
        image->setOwnsTexture(false);
        appendChildNode(image);
    }
    ~FrameNode() override
    {
        removeChildNode(image);
        delete image;
    }

    void show(QQuickWindow *window, const QImage &frame)
    {
        std::unique_ptr<QSGTexture> next(window->createTextureFromImage(frame));
        image->setTexture(next.get());
        texture = std::move(next);
        const double dpr = frame.devicePixelRatio();
        image->setRect(QRectF(0, 0, frame.width() / dpr, frame.height() / dpr));
    }

private:
    QSGImageNode *image;
    std::unique_ptr<QSGTexture> texture;
};

} // namespace

QSGNode *showFrame(QQuickWindow *window, QSGNode *old, const QImage &image)
{
    auto *node = static_cast<FrameNode *>(old);
    if (!window || image.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) node = new FrameNode(window);
    node->show(window, image);
    return node;
}
