// Featured models and the drawing of the carousel's slides.
#include "Carousel.h"

#include "Symbols.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRadialGradient>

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
    static const QList<Case> all{openai, claude, deepseek, kimi, gemini};
    return all;
}

QString FeaturedModel::raw(Case model)
{
    switch (model) {
    case openai:
        return QStringLiteral("openai");
    case claude:
        return QStringLiteral("claude");
    case deepseek:
        return QStringLiteral("deepseek");
    case kimi:
        return QStringLiteral("kimi");
    case gemini:
        return QStringLiteral("gemini");
    }
    return {};
}

QString FeaturedModel::name(Case model)
{
    switch (model) {
    case openai:
        return QStringLiteral("GPT-6.3 Astra");
    case claude:
        return QStringLiteral("Claude Opus 5.5");
    case deepseek:
        return QStringLiteral("DeepSeek V4 Pro");
    case kimi:
        return QStringLiteral("Kimi K3.1 Pro");
    case gemini:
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

QString CarouselFace::name() const
{
    return FeaturedModel::name(allCases().at(current));
}

void CarouselFace::setFolder(const QString &dir)
{
    if (dir == source) return;
    source = dir;
    own = dir == QLatin1String(FeaturedModel::folder) ? QHash<Case, QImage>() : marksIn(dir);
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

    const double total = box + gap + metrics.height();
    const QPointF centre(width() / 2 + offset.x(), height() / 2 + offset.y());
    const double top = centre.y() - total / 2;
    const QRectF markBox(centre.x() - box / 2, top, box, box);

    painter->save();
    painter->setOpacity(opacity);
    const auto it = images().constFind(which);
    if (it != images().cend()) {
        QSizeF fitted = QSizeF(it->size()).scaled(markBox.size(), Qt::KeepAspectRatio);
        const QRectF target(markBox.center().x() - fitted.width() / 2,
                            markBox.center().y() - fitted.height() / 2, fitted.width(),
                            fitted.height());
        painter->drawImage(target, *it);
    } else {
        QFont symbol(Symbols::family());
        symbol.setPixelSize(27);
        painter->setFont(symbol);
        painter->setPen(Qt::black);
        painter->drawText(markBox, Qt::AlignCenter, Symbols::glyph(QStringLiteral("sparkles")));
    }
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(QRectF(centre.x() - column / 2, top + box + gap, column, metrics.height()),
                      Qt::AlignHCenter | Qt::AlignTop, text);
    painter->restore();
}

void CarouselFace::paint(QPainter *painter)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                            QPainter::TextAntialiasing);
    // The item's surface starts out clear, so the mask below fades the slides and nothing else.
    if (step < 1) slide(painter, before, QPointF(-travel, travel) * step, 1 - step);
    slide(painter, current, QPointF(travel, -travel) * (1 - step), step);

    const double d = std::min(width(), height());
    QRadialGradient mask(QPointF(width() / 2, height() / 2), d / 2);
    mask.setColorAt(0, Qt::white);
    mask.setColorAt(0.76, Qt::white); // 0.38 of the diameter is 0.76 of the radius
    mask.setColorAt(1, Qt::transparent);
    painter->setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter->fillRect(QRectF(0, 0, width(), height()), mask);
}
