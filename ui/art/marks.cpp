// Draws Lumora's own images: the brand mark "BrandMark.png" and one abstract mark per featured
// model family under "ModelMarks/". None of them is a maker's logo. Run once when the pictures
// change and commit the PNG files:  draw-marks ui/images
#include <QConicalGradient>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

QImage canvas(int edge)
{
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The brand: a black field with a luminous ring in the arc's colours around a white core.
QImage brand()
{
    const int e = 512;
    QImage image = canvas(e);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient field(0, 0, e, e);
    field.setColorAt(0, QColor(28, 28, 34));
    field.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(image.rect(), field);

    const QPointF c(e / 2.0, e / 2.0);
    QRadialGradient halo(c, e * 0.42);
    halo.setColorAt(0, QColor(120, 110, 255, 90));
    halo.setColorAt(1, QColor(120, 110, 255, 0));
    p.setBrush(halo);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, e * 0.42, e * 0.42);

    QConicalGradient ring(c, 90);
    ring.setColorAt(0.0, QColor::fromHsvF(221 / 360.0, 0.78, 1.0));
    ring.setColorAt(0.25, QColor::fromHsvF(0.0, 0.76, 1.0));
    ring.setColorAt(0.5, QColor::fromHsvF(0.075, 0.76, 1.0));
    ring.setColorAt(0.75, QColor::fromHsvF(275 / 360.0, 0.81, 0.94));
    ring.setColorAt(1.0, QColor::fromHsvF(221 / 360.0, 0.78, 1.0));
    QPen pen(QBrush(ring), e * 0.075, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double r = e * 0.29;
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 100 * 16, -330 * 16);

    QRadialGradient core(c - QPointF(e * 0.04, e * 0.05), e * 0.2);
    core.setColorAt(0, Qt::white);
    core.setColorAt(1, QColor(214, 214, 222));
    p.setPen(Qt::NoPen);
    p.setBrush(core);
    p.drawEllipse(c, e * 0.17, e * 0.17);

    // The spark where the ring opens.
    const QPointF s(c.x() + r * std::cos(pi / 2 + 10 * pi / 180),
                    c.y() - r * std::sin(pi / 2 + 10 * pi / 180));
    p.setBrush(Qt::white);
    p.drawEllipse(s, e * 0.035, e * 0.035);
    return image;
}

// A four-pointed star with concave sides.
QPainterPath star(QPointF c, double outer, double inner, double turn = 0)
{
    QPainterPath path;
    for (int i = 0; i < 8; ++i) {
        const double a = turn + i * pi / 4;
        const double r = i % 2 == 0 ? outer : inner;
        const QPointF q(c.x() + r * std::sin(a), c.y() - r * std::cos(a));
        if (i == 0)
            path.moveTo(q);
        else
            path.lineTo(q);
    }
    path.closeSubpath();
    return path;
}

void disc(QPainter &p, int e, QColor from, QColor to)
{
    QLinearGradient g(0, 0, e, e);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(4, 4, e - 8, e - 8));
}

// A model's mark: 160 pixels square, drawn by `draw` with the edge's length.
QImage mark(void (*draw)(QPainter &p, int e))
{
    const int e = 160;
    QImage image = canvas(e);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, e);
    return image;
}

// Astra: a bright eight-rayed star on a night disc.
void astra(QPainter &p, int e)
{
    disc(p, e, QColor(40, 44, 52), QColor(8, 9, 12));
    const QPointF c(e / 2.0, e / 2.0);
    p.setBrush(Qt::white);
    p.drawPath(star(c, e * 0.34, e * 0.07));
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawPath(star(c, e * 0.2, e * 0.05, pi / 4));
}

// Opus: a bold ring with a bright note orbiting it, on warm clay.
void opus(QPainter &p, int e)
{
    disc(p, e, QColor(232, 140, 98), QColor(184, 86, 52));
    const QPointF c(e / 2.0, e / 2.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 248, 240), e * 0.075));
    p.drawEllipse(c, e * 0.2, e * 0.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 248, 240));
    const double a = pi / 4;
    p.drawEllipse(QPointF(c.x() + e * 0.2 * std::cos(a), c.y() - e * 0.2 * std::sin(a)), e * 0.07,
                  e * 0.07);
    p.setBrush(QColor(255, 248, 240, 170));
    p.drawEllipse(c, e * 0.06, e * 0.06);
}

// Deep sea: layered waves in a deep blue disc.
void deep(QPainter &p, int e)
{
    disc(p, e, QColor(70, 120, 255), QColor(20, 40, 150));
    for (int i = 0; i < 3; ++i) {
        QPainterPath wave;
        const double y = e * (0.42 + i * 0.13);
        wave.moveTo(e * 0.2, y);
        for (int k = 0; k <= 40; ++k) {
            const double x = e * (0.2 + 0.6 * k / 40.0);
            wave.lineTo(x, y + std::sin(k / 40.0 * 2 * pi + i) * e * 0.035);
        }
        p.setPen(QPen(QColor(255, 255, 255, 255 - i * 70), e * 0.045, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
    }
}

// Moon: a crescent with a small star on violet.
void moon(QPainter &p, int e)
{
    disc(p, e, QColor(128, 92, 230), QColor(60, 30, 130));
    QPainterPath full;
    full.addEllipse(QPointF(e * 0.46, e * 0.52), e * 0.26, e * 0.26);
    QPainterPath bite;
    bite.addEllipse(QPointF(e * 0.58, e * 0.44), e * 0.22, e * 0.22);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 244, 214));
    p.drawPath(full.subtracted(bite));
    p.drawPath(star(QPointF(e * 0.7, e * 0.34), e * 0.08, e * 0.022));
}

// Twins: two overlapping rings, one warm and one cool.
void twins(QPainter &p, int e)
{
    disc(p, e, QColor(250, 250, 252), QColor(222, 226, 236));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(66, 120, 245), e * 0.07));
    p.drawEllipse(QPointF(e * 0.4, e * 0.5), e * 0.17, e * 0.17);
    p.setPen(QPen(QColor(236, 96, 120), e * 0.07));
    p.drawEllipse(QPointF(e * 0.6, e * 0.5), e * 0.17, e * 0.17);
}

bool save(const QImage &image, const QString &file)
{
    if (!image.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw-marks <images folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("ModelMarks"));
    bool ok = save(brand(), out.filePath(QStringLiteral("BrandMark.png")));
    const std::pair<const char *, void (*)(QPainter &, int)> marks[] = {
        {"openai", astra}, {"claude", opus}, {"deepseek", deep}, {"kimi", moon}, {"gemini", twins},
    };
    for (const auto &[name, draw] : marks)
        ok = save(mark(draw),
                  out.filePath(QStringLiteral("ModelMarks/%1.png").arg(QLatin1String(name)))) &&
             ok;
    return ok ? 0 : 1;
}
