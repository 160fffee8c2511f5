// Faces, line height and text widths of the views.
#include "ui/controls/Type.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <sys/mman.h>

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

void Type::releaseFontFiles()
{
    // Each line: start-end permissions offset device inode path.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype path = line.indexOf('/');
        if (path < 0) continue;
        const QByteArray file = line.mid(path).toLower();
        if (!file.endsWith(".ttc") && !file.endsWith(".ttf") && !file.endsWith(".otf") &&
            !file.endsWith(".otc"))
            continue;
        const QList<QByteArray> fields = line.left(path).simplified().split(' ');
        // Only private read-only mappings: their pages are the file's own, never changed.
        if (fields.size() < 2 || fields[1] != "r--p") continue;
        const QList<QByteArray> range = fields[0].split('-');
        if (range.size() != 2) continue;
        bool ok = false, ok2 = false;
        const quintptr start = range[0].toULongLong(&ok, 16);
        const quintptr end = range[1].toULongLong(&ok2, 16);
        if (!ok || !ok2 || end <= start) continue;
        // The address is the kernel's own, read from the process's map.
        ::madvise(reinterpret_cast<void *>(start), end - start, // NOLINT(performance-no-int-to-ptr)
                  MADV_DONTNEED);
    }
}
