// The program's symbol names mapped to Material Icons codepoints or to drawings of our own.
#include "ui/controls/Symbols.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Drawings are made on the icon font's grid: a 24-unit square whose marks lie within 2...22, with
// lines about as heavy as the font's (2 units).
// `px` is the size of one unit in pixels, so that lines and gaps stay visible at small sizes;
// `bolder` is how much a heavier weight widens the lines, in units.
using Drawing = QPainterPath (*)(double px, double bolder);

QPainterPath stroked(const QPainterPath &lines, double width, Qt::PenJoinStyle join = Qt::RoundJoin)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(join);
    return stroker.createStroke(lines).simplified();
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

// A filled shape, made heavier by an outline of the extra weight.
QPainterPath heavier(const QPainterPath &shape, double bolder)
{
    if (bolder <= 0) return shape;
    return shape.united(stroked(shape, bolder * 2)).simplified();
}

// The outline of a house: a pitched roof over three walls with a door, all as lines.
QPainterPath house(double px, double bolder)
{
    const double line = std::max(2.0, 1.15 / px) + bolder;
    QPainterPath lines = polyline({{2.6, 11.6}, {12, 3.4}, {21.4, 11.6}});
    lines.addPath(polyline({{5.2, 9.4}, {5.2, 20.6}, {18.8, 20.6}, {18.8, 9.4}}));
    lines.addPath(polyline({{9.9, 20.6}, {9.9, 15.2}, {14.1, 15.2}, {14.1, 20.6}}));
    return stroked(lines, line);
}

// One four-pointed star with concave sides.
QPainterPath sparkle(double, double bolder)
{
    const QPointF c(12, 12);
    const double r = 10;
    QPainterPath star;
    star.moveTo(c.x(), c.y() - r);
    for (int i = 0; i < 4; ++i) {
        // From one point to the next a quarter turn on, bowed in toward the centre.
        const double a = i * std::numbers::pi / 2, b = a + std::numbers::pi / 2;
        const QPointF from(c.x() + r * std::sin(a), c.y() - r * std::cos(a));
        const QPointF to(c.x() + r * std::sin(b), c.y() - r * std::cos(b));
        const QPointF mid = c + ((from - c) + (to - c)) * 0.14;
        star.cubicTo(from + (mid - from) * 0.75, to + (mid - to) * 0.75, to);
    }
    star.closeSubpath();
    return heavier(star, bolder);
}

// A filled clock face with its two hands cut out; the hands keep a visible width at any size.
QPainterPath clockFill(double px, double bolder)
{
    QPainterPath face;
    face.addEllipse(QPointF(12, 12), 10 + bolder, 10 + bolder);
    const double hand = std::max(2.0, 2.0 / px);
    const QPainterPath hands = stroked(polyline({{12, 5.8}, {12, 12}, {16.4, 12}}), hand);
    return face.subtracted(hands);
}

// Three stacked squares seen from above at an angle, as lines: the top one whole, the two
// below showing their front edges.
QPainterPath stack(double px, double bolder)
{
    const double line = std::max(1.9, 1.0 / px) + bolder;
    QPainterPath top = polyline({{12, 2.4}, {21.6, 6.8}, {12, 11.2}, {2.4, 6.8}});
    top.closeSubpath();
    QPainterPath lines = top;
    lines.addPath(polyline({{2.4, 11.6}, {12, 16}, {21.6, 11.6}}));
    lines.addPath(polyline({{2.4, 16.4}, {12, 20.8}, {21.6, 16.4}}));
    return stroked(lines, line);
}

// A filled crown: three points with a ball on each, over a band.
QPainterPath crown(double px, double bolder)
{
    QPainterPath body =
        polyline({{3, 8}, {8, 12.8}, {12, 5.6}, {16, 12.8}, {21, 8}, {19.2, 15.6}, {4.8, 15.6}});
    body.closeSubpath();
    body.addEllipse(QPointF(3, 7.2), 1.7, 1.7);
    body.addEllipse(QPointF(12, 4.4), 1.8, 1.8);
    body.addEllipse(QPointF(21, 7.2), 1.7, 1.7);
    // The gap between the points and the band stays open at small sizes.
    const double gap = std::max(1.6, 1.0 / px);
    QPainterPath band;
    band.addRoundedRect(QRectF(4.6, 15.6 + gap, 14.8, 3), 1, 1);
    return heavier(body.united(band).simplified(), bolder);
}

struct Mark
{
    char16_t glyph = 0; // Material Icons codepoint, or 0 for a drawing
    Drawing draw = nullptr;
};

const QHash<QString, Mark> &table()
{
    static const QHash<QString, Mark> marks{
        {QStringLiteral("house"), {0, house}},            // outline, as named
        {QStringLiteral("gift"), {0xe8b1}},               // redeem
        {QStringLiteral("chart-line"), {0xe6e1}},         // show_chart
        {QStringLiteral("chart-bars"), {0xe26b}},         // bar_chart
        {QStringLiteral("refresh"), {0xe5d5}},            // refresh
        {QStringLiteral("arrow-up-right"), {0xf1e1}},     // north_east
        {QStringLiteral("alert-circle"), {0xe000}},       // error
        {QStringLiteral("check-circle"), {0xe86c}},       // check_circle
        {QStringLiteral("shield"), {0xe32a}},             // security
        {QStringLiteral("layers"), {0, stack}},           // outline, as named
        {QStringLiteral("layers-filled"), {0xe53b}},      // layers
        {QStringLiteral("clock"), {0xe8b5}},              // schedule
        {QStringLiteral("clock-filled"), {0, clockFill}}, // hands that show at 10
        {QStringLiteral("sparkles"), {0xe65f}},           // auto_awesome
        {QStringLiteral("sparkle"), {0, sparkle}},        // one star
        {QStringLiteral("bolt"), {0xea0b}},               // bolt
        {QStringLiteral("crown"), {0, crown}},            // the font has no crown
        {QStringLiteral("terminal"), {0xeb8e}},           // terminal
        {QStringLiteral("waveform"), {0xe1b8}},           // graphic_eq
        {QStringLiteral("chevron-right"), {0xe5cc}},      // chevron_right
        {QStringLiteral("chevron-down"), {0xe5cf}},       // expand_more
        {QStringLiteral("close"), {0xe5cd}},              // close
        {QStringLiteral("checkmark"), {0xe5ca}},          // check
        {QStringLiteral("minus"), {0xe15b}},              // remove
        {QStringLiteral("folder"), {0xe2c7}},             // folder
        {QStringLiteral("chevron-left"), {0xe5cb}},       // chevron_left
        {QStringLiteral("ellipsis"), {0xe5d3}},           // more_horiz
    };
    return marks;
}

} // namespace

Symbols *Symbols::instance()
{
    static Symbols *one = new Symbols;
    return one;
}

Symbols *Symbols::create(QQmlEngine *, QJSEngine *)
{
    Symbols *one = instance();
    QQmlEngine::setObjectOwnership(one, QQmlEngine::CppOwnership);
    return one;
}

QString Symbols::family()
{
    static const QString name = [] {
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.constFirst();
    }();
    return name;
}

QString Symbols::glyph(const QString &name)
{
    const auto it = table().constFind(name);
    return it == table().cend() || !it->glyph ? QString() : QString(QChar(it->glyph));
}

bool Symbols::drawn(const QString &name)
{
    const auto it = table().constFind(name);
    return it != table().cend() && it->draw;
}

int Symbols::glyphSize(double size)
{
    return std::max(1, int(std::lround(size * 1.2)));
}

QStringList Symbols::names()
{
    return table().keys();
}

void Symbols::paint(QPainter *painter, const QString &name, const QRectF &box, const QColor &color,
                    int weight)
{
    const auto it = table().constFind(name);
    if (it == table().cend()) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const double bolder = std::max(0, weight - 400) / 200.0 * 0.5;
    if (it->draw) {
        const double unit = box.width() / 20;
        QTransform grid;
        grid.translate(box.left() - 2 * unit, box.top() - 2 * unit);
        grid.scale(unit, unit);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawPath(grid.map(it->draw(unit, bolder)));
    } else {
        QFont font(family());
        font.setPixelSize(glyphSize(box.width()));
        font.setWeight(QFont::Weight(weight));
        painter->setFont(font);
        painter->setPen(color);
        const double em = font.pixelSize();
        painter->drawText(QRectF(box.center().x() - em / 2, box.center().y() - em / 2, em, em),
                          Qt::AlignCenter, QString(QChar(it->glyph)));
    }
    painter->restore();
}

SymbolFace::SymbolFace(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SymbolFace::setName(const QString &value)
{
    if (value == mark) return;
    mark = value;
    emit changed();
    update();
}

void SymbolFace::setSize(double value)
{
    if (value == edge) return;
    edge = value;
    emit changed();
    update();
}

void SymbolFace::setColor(const QColor &value)
{
    if (value == ink) return;
    ink = value;
    emit changed();
    update();
}

void SymbolFace::setWeight(int value)
{
    if (value == heft) return;
    heft = value;
    emit changed();
    update();
}

void SymbolFace::paint(QPainter *painter)
{
    const QRectF box(width() / 2 - edge / 2, height() / 2 - edge / 2, edge, edge);
    Symbols::paint(painter, mark, box, ink, heft);
}
