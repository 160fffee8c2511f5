// Blurred shape images for shadows and glows.
#include "ui/art/Shadow.h"

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The blurred images kept for reuse, in bytes, and the largest one kept.
constexpr int cacheBytes = 8 << 20;
constexpr qsizetype cacheLargest = 1 << 20;

// One pass of a box blur of half-width r over `n` values spaced `stride` apart.
void box(float *data, int n, int stride, int r, std::vector<float> &scratch)
{
    if (r <= 0 || n <= 1) return;
    scratch.resize(n);
    for (int i = 0; i < n; ++i)
        scratch[i] = data[i * stride];
    const float scale = 1.0f / float(2 * r + 1);
    float sum = 0;
    auto at = [&](int i) { return (i < 0 || i >= n) ? 0.0f : scratch[i]; };
    for (int i = -r; i <= r; ++i)
        sum += at(i);
    for (int i = 0; i < n; ++i) {
        data[i * stride] = sum * scale;
        sum += at(i + r + 1) - at(i - r);
    }
}

// Three box blurs approximate a Gaussian of standard deviation sigma.
std::vector<int> boxes(double sigma)
{
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m =
        (12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4);
    const int count = int(std::lround(m));
    std::vector<int> radii;
    radii.reserve(3);
    for (int i = 0; i < 3; ++i)
        radii.push_back(((i < count ? lower : upper) - 1) / 2);
    return radii;
}

} // namespace

Shadow::Shadow(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void Shadow::setColor(const QColor &value)
{
    if (value == tone) return;
    tone = value;
    dirty();
}

void Shadow::setBlur(double value)
{
    if (value == spread || value < 0) return;
    spread = value;
    dirty();
}

void Shadow::setRadius(double value)
{
    if (value == corner) return;
    corner = value;
    dirty();
}

void Shadow::setDx(double value)
{
    if (value == shift.x()) return;
    shift.setX(value);
    emit changed();
    update();
}

void Shadow::setDy(double value)
{
    if (value == shift.y()) return;
    shift.setY(value);
    emit changed();
    update();
}

void Shadow::dirty()
{
    stale = true;
    emit changed();
    polish();
    update();
}

void Shadow::geometryChange(const QRectF &next, const QRectF &previous)
{
    QQuickItem::geometryChange(next, previous);
    if (next.size() != previous.size()) {
        stale = true;
        polish();
        update();
    }
}

void Shadow::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change != ItemVisibleHasChanged) return;
    stale = true;
    if (data.boolValue) polish();
    update();
}

int Shadow::room(double blur)
{
    // The blur radius is taken as two standard deviations; three reach the visible end.
    return int(std::ceil(std::max(0.0, blur / 2) * 3)) + 1;
}

void Shadow::componentComplete()
{
    QQuickItem::componentComplete();
    updatePolish();
}

void Shadow::updatePolish()
{
    const QSizeF now = size();
    if (!stale || now.isEmpty() || !isVisible()) return;
    if (job.image.isValid() && job.size == now && job.corner == corner && job.spread == spread &&
        job.tone == tone)
        return;
    auto promise = std::make_shared<QPromise<QImage>>();
    job = {now, corner, spread, tone, promise->future()};
    promise->start();
    QThreadPool::globalInstance()->start([promise, now, c = corner, b = spread, t = tone] {
        int unused = 0;
        promise->addResult(render(now, c, b, t, &unused));
        promise->finish();
    });
}

QImage Shadow::render(QSizeF size, double radius, double blur, QColor color, int *margin)
{
    const double sigma = std::max(0.0, blur / 2);
    const int room = Shadow::room(blur);
    *margin = room;
    const int w = int(std::ceil(size.width())) + 2 * room;
    const int h = int(std::ceil(size.height())) + 2 * room;
    if (w <= 0 || h <= 0 || size.isEmpty()) return {};

    // Windows show the same few shadows again and again (every card, every dialog).
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(color.rgba(), 0, 16)
                            .arg(color.spec());
    // Each window's render thread may ask (threaded render loop).
    static QMutex lock;
    static QCache<QString, QImage> made(cacheBytes);
    {
        const QMutexLocker hold(&lock);
        if (const QImage *known = made.object(key)) return *known;
    }

    // A wide blur leaves nothing finer than a fraction of sigma, so it is computed on a smaller
    // image (sigma of at least 4 of its pixels) and scaled up smoothly; a narrow one at full size.
    const int step = std::max(1, int(sigma / 4));
    const int sw = std::max(1, (w + step - 1) / step);
    const int sh = std::max(1, (h + step - 1) / step);
    const double fx = double(sw) / w, fy = double(sh) / h;

    QImage shape(sw, sh, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.scale(fx, fy);
        const QRectF r(room, room, size.width(), size.height());
        const double c = std::min({radius, r.width() / 2, r.height() / 2});
        p.drawRoundedRect(r, c, c);
    }

    std::vector<float> alpha(size_t(sw) * sh);
    for (int y = 0; y < sh; ++y) {
        const uchar *line = shape.constScanLine(y);
        for (int x = 0; x < sw; ++x)
            alpha[size_t(y) * sw + x] = float(line[x]) / 255.0f;
    }
    std::vector<float> scratch;
    if (sigma > 0) {
        const std::vector<int> across = boxes(sigma * fx), down = boxes(sigma * fy);
        for (size_t pass = 0; pass < across.size(); ++pass) {
            for (int y = 0; y < sh; ++y)
                box(alpha.data() + size_t(y) * sw, sw, 1, across[pass], scratch);
            for (int x = 0; x < sw; ++x)
                box(alpha.data() + x, sh, sw, down[pass], scratch);
        }
    }

    QImage out(sw, sh, QImage::Format_ARGB32_Premultiplied);
    const float a0 = float(color.alphaF());
    const float r0 = float(color.redF()), g0 = float(color.greenF()), b0 = float(color.blueF());
    for (int y = 0; y < sh; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < sw; ++x) {
            const float a = std::clamp(alpha[size_t(y) * sw + x], 0.0f, 1.0f) * a0;
            line[x] = qRgba(qRound(r0 * a * 255), qRound(g0 * a * 255), qRound(b0 * a * 255),
                            qRound(a * 255));
        }
    }
    if (step > 1) {
        // Drawn rather than QImage::scaled(): the painter's bilinear path is the faster one.
        QImage full(w, h, QImage::Format_ARGB32_Premultiplied);
        full.fill(0);
        QPainter p(&full);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QRectF(0, 0, w, h), out);
        p.end();
        out = full;
    }
    // The shapes seen again and again are small; a large glow is one of a kind.
    if (out.sizeInBytes() <= cacheLargest) {
        const QMutexLocker hold(&lock);
        made.insert(key, new QImage(out), int(out.sizeInBytes()));
    }
    return out;
}

QSGNode *Shadow::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (!isVisible()) {
        delete node;
        image = QImage();
        job = {};
        return nullptr;
    }
    if (stale) {
        if (job.image.isValid() && job.size == size() && job.corner == corner &&
            job.spread == spread && job.tone == tone) {
            image = job.image.result();
            margin = room(spread);
        } else {
            image = render(size(), corner, spread, tone, &margin);
        }
        job = {};
        stale = false;
        if (node) {
            delete node;
            node = nullptr;
        }
    }
    if (image.isNull() || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setTexture(window()->createTextureFromImage(image));
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    node->setRect(QRectF(shift.x() - margin, shift.y() - margin, image.width(), image.height()));
    return node;
}
