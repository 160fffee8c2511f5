// Featured models and the drawing of the carousel's slides.
#include "ui/art/Carousel.h"

#include "ui/controls/Symbols.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace FeaturedModel;

namespace {

// Slide metrics: a column 132 wide, a 52-point mark box, 9 points to the name.
constexpr double column = 132;
constexpr double box = 52;
constexpr double gap = 9;
constexpr double nameSize = 11;
// How far a slide travels on its way in or out, along both axes.
constexpr double travel = 52;

} // namespace

const QList<Case> &FeaturedModel::allCases()
{
    static const QList<Case> all{OpenAI, Claude, DeepSeek, Kimi, Gemini};
    return all;
}

QString FeaturedModel::raw(Case model)
{
    switch (model) {
    case OpenAI:
        return QStringLiteral("openai");
    case Claude:
        return QStringLiteral("claude");
    case DeepSeek:
        return QStringLiteral("deepseek");
    case Kimi:
        return QStringLiteral("kimi");
    case Gemini:
        return QStringLiteral("gemini");
    }
    return {};
}

QString FeaturedModel::name(Case model)
{
    switch (model) {
    case OpenAI:
        return QStringLiteral("GPT-6.3 Astra");
    case Claude:
        return QStringLiteral("Claude Opus 5.5");
    case DeepSeek:
        return QStringLiteral("DeepSeek V4 Pro");
    case Kimi:
        return QStringLiteral("Kimi K3.1 Pro");
    case Gemini:
        return QStringLiteral("Gemini 4 Carbon");
    }
    return {};
}

QHash<Case, QImage> FeaturedModel::marksIn(const QString &dir)
{
    QHash<Case, QImage> found;
    for (Case model : allCases()) {
        const QString file = dir + QLatin1Char('/') + raw(model) + QStringLiteral(".png");
        if (!QFile::exists(file)) continue;
        QImage image(file);
        if (!image.isNull()) found.insert(model, image);
    }
    return found;
}

const QHash<Case, QImage> &FeaturedModel::marks()
{
    static const QHash<Case, QImage> built = marksIn(QString::fromLatin1(folder));
    return built;
}

CarouselFace::CarouselFace(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    clock.setInterval(2800);
    clock.setTimerType(Qt::PreciseTimer);
    connect(&clock, &QTimer::timeout, this, &CarouselFace::advance);
}

namespace {

// Device pixels per point of what `painter` draws on. A painted item's surface has the window's
// device pixel ratio either as the image's own ratio or as a scale on the painter (the software
// renderer's, and the default one's in Qt 6.4): both count, or at 150 % the face would be drawn
// at 100 % and then enlarged pixel by pixel.
qreal pixelsPerPoint(const QPainter *painter)
{
    const qreal device = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    return device * std::hypot(painter->transform().m11(), painter->transform().m12());
}

} // namespace

void CarouselFace::setTurning(bool on)
{
    if (on == turn) return;
    turn = on;
    if (turn)
        clock.start();
    else
        clock.stop();
    emit turningChanged();
}

void CarouselFace::setInterval(int ms)
{
    if (ms == clock.interval() || ms <= 0) return;
    clock.setInterval(ms);
    if (clock.isActive()) clock.start();
    emit turningChanged();
}

void CarouselFace::advance()
{
    before = current;
    current = (current + 1) % count();
    step = 0;
    emit slideChanged();
    emit advanced();
    update();
}

void CarouselFace::setIndex(int value)
{
    if (value == current || value < 0 || value >= count()) return;
    current = value;
    emit slideChanged();
    update();
}

void CarouselFace::setPrevious(int value)
{
    if (value == before || value < 0 || value >= count()) return;
    before = value;
    emit slideChanged();
    update();
}

void CarouselFace::setProgress(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == step) return;
    step = value;
    emit slideChanged();
    update();
}

void CarouselFace::rewind()
{
    if (current == 0 && before == 0 && step == 1) return;
    current = 0;
    before = 0;
    step = 1;
    emit slideChanged();
    update();
}

QString CarouselFace::name() const
{
    return FeaturedModel::name(allCases().at(current));
}

void CarouselFace::setFolder(const QString &dir)
{
    if (dir == source) return;
    source = dir;
    own = dir == QLatin1String(FeaturedModel::folder) ? QHash<Case, QImage>() : marksIn(dir);
    scaled.clear();
    emit folderChanged();
    update();
}

const QHash<Case, QImage> &CarouselFace::images() const
{
    return source == QLatin1String(FeaturedModel::folder) ? marks() : own;
}

void CarouselFace::slide(QPainter *painter, int model, QPointF offset, double opacity) const
{
    if (opacity <= 0) return;
    const Case which = allCases().at(model);

    // The name as it is set, fitted once per model: measuring it is a text layout of its own,
    // which a slide's every frame would otherwise repeat.
    Caption &caption = captions[which];
    if (caption.text.isEmpty()) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(int(nameSize));
        font.setWeight(QFont::DemiBold);
        QString text = FeaturedModel::name(which);
        // The name shrinks to 80 % before it is cut short.
        QFontMetricsF metrics(font);
        if (metrics.horizontalAdvance(text) > column) {
            const double fit = std::max(0.8, column / metrics.horizontalAdvance(text));
            font.setPixelSize(std::max(1, int(std::floor(nameSize * fit))));
            metrics = QFontMetricsF(font);
            text = metrics.elidedText(text, Qt::ElideRight, column);
        }
        caption = {font, text, metrics.height()};
    }
    const QFont &font = caption.font;
    const QString &text = caption.text;

    const double total = box + gap + caption.height;
    const QPointF centre(width() / 2 + offset.x(), height() / 2 + offset.y());
    const double top = centre.y() - total / 2;
    const QRectF markBox(centre.x() - box / 2, top, box, box);

    painter->save();
    painter->setOpacity(opacity);
    const auto it = images().constFind(which);
    if (it != images().cend()) {
        QSizeF fitted = QSizeF(it->size()).scaled(markBox.size(), Qt::KeepAspectRatio);
        // Scaling a large mark on every frame of a slide is costly; it is scaled once per size
        // and copied to whole pixels, so it is not resampled a second time.
        const qreal dpr = pixelsPerPoint(painter);
        const QSize pixels = (fitted * dpr).toSize();
        QImage &small = scaled[which];
        if (small.size() != pixels || small.devicePixelRatio() != dpr) {
            // Drawn scaled rather than QImage::scaled, whose averaging is softer.
            small = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            small.fill(Qt::transparent);
            QPainter p(&small);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), *it);
            p.end();
            small.setDevicePixelRatio(dpr);
        }
        const QPointF corner((markBox.center().x() - fitted.width() / 2) * dpr,
                             (markBox.center().y() - fitted.height() / 2) * dpr);
        painter->drawImage(QPointF(std::round(corner.x()), std::round(corner.y())) / dpr, small);
    } else {
        constexpr double mark = 27;
        Symbols::paint(painter, QStringLiteral("sparkles"),
                       QRectF(markBox.center() - QPointF(mark, mark) / 2, QSizeF(mark, mark)),
                       Qt::black);
    }
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(QRectF(centre.x() - column / 2, top + box + gap, column, caption.height),
                      Qt::AlignHCenter | Qt::AlignTop, text);
    painter->restore();
}

void CarouselFace::geometryChange(const QRectF &next, const QRectF &previous)
{
    QQuickPaintedItem::geometryChange(next, previous);
    if (next.size() != previous.size()) fade.clear();
}

void CarouselFace::paint(QPainter *painter)
{
    const qreal dpr = pixelsPerPoint(painter);
    const int w = int(std::ceil(width() * dpr)), h = int(std::ceil(height() * dpr));
    if (w <= 0 || h <= 0) return;
    if (canvas.size() != QSize(w, h) || canvas.devicePixelRatio() != dpr) {
        canvas = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(dpr);
        fade.clear();
    }
    if (fade.empty()) {
        // The round mask: opaque to 0.38 of the diameter, fading out to the rim.
        const double d = std::min(w, h);
        const double inner = d * 0.38, outer = d / 2;
        fade.resize(size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const double r = std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0);
                const double u = std::clamp((outer - r) / (outer - inner), 0.0, 1.0);
                fade[size_t(y) * w + x] = uchar(std::lround(u * 255));
            }
        }
    }

    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                         QPainter::TextAntialiasing);
        if (step < 1) slide(&p, before, QPointF(-travel, travel) * step, 1 - step);
        slide(&p, current, QPointF(travel, -travel) * (1 - step), step);
    }
    // The mask fades the slides and nothing else: the surface starts out clear.
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(canvas.scanLine(y));
        const uchar *m = fade.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            if (m[x] == 255 || !line[x]) continue;
            const uint a = m[x];
            const QRgb c = line[x];
            line[x] = qRgba(int((qRed(c) * a + 127) / 255), int((qGreen(c) * a + 127) / 255),
                            int((qBlue(c) * a + 127) / 255), int((qAlpha(c) * a + 127) / 255));
        }
    }
    // A copy pixel for pixel: smooth sampling would only send it down a slower path. The item's
    // surface has just been cleared to transparent, so the image replaces it (as blending it
    // over nothing would, at the cost of a copy rather than a blend).
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(QPointF(0, 0), canvas);
}
