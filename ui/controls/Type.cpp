// Faces, line height and text widths of the views.
#include "ui/controls/Type.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

Type *Type::instance()
{
    static Type *one = new Type;
    return one;
}

Type *Type::create(QQmlEngine *, QJSEngine *)
{
    Type *one = instance();
    QQmlEngine::setObjectOwnership(one, QQmlEngine::CppOwnership);
    return one;
}

QString Type::sans()
{
    return QStringLiteral("Noto Sans CJK SC");
}

QString Type::mono()
{
    return QStringLiteral("Noto Sans Mono CJK SC");
}

qreal Type::lineHeight(qreal pixelSize)
{
    return pixelSize * 1.2;
}

namespace {

qreal sizeOf(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

} // namespace

// A Qt Quick text in lines of a fixed height p has each line's letters at the top of its p, and
// stands n p high, or n p + (b - ceil(p)) where its font's line box b (in whole pixels) is the
// taller; its padding is added to that.
qreal Type::topPadding(const QFont &font)
{
    return (lineHeight(sizeOf(font)) - QFontMetricsF(font).height()) / 2;
}

qreal Type::bottomPadding(const QFont &font, qreal spacing)
{
    const qreal pitch = lineHeight(sizeOf(font)) + spacing;
    const qreal box = std::ceil(QFontMetricsF(font).height());
    // n lines of the line height with n - 1 spacings, less what the lines and the top take.
    return -spacing - std::max<qreal>(0, box - std::ceil(pitch)) - topPadding(font);
}

QFont Type::face(int pixelSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setFamily(sans());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

qreal Type::advance(const QString &text, const QFont &font)
{
    // Qt Quick lays its texts out with the font's design metrics (not hinted to the pixel grid).
    QTextLayout layout(text, font);
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    qreal width = 0;
    if (line.isValid()) {
        line.setLineWidth(1e9);
        width = line.naturalTextWidth();
    }
    layout.endLayout();
    return width;
}
