// The one table from the program's symbol names to their marks: a Material Icons glyph (the font
// is compiled into the program as a resource) or, where the font has no fitting glyph, a drawing
// of our own. A mark of size s fills an s x s square, as a glyph of a symbol font at
// point size s does; the icon font's glyphs keep a margin of a twelfth around them, so they are
// set a fifth larger than s.
#pragma once

#include <QColor>
#include <QObject>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QPainter;
class QQmlEngine;

class Symbols : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)

public:
    static Symbols *instance();
    static Symbols *create(QQmlEngine *, QJSEngine *);

    // The font family of the glyphs; the font is loaded on first use.
    static QString family();
    // The glyph standing for `name`, or an empty text for a name that is drawn or not in the
    // table.
    Q_INVOKABLE static QString glyph(const QString &name);
    // Whether `name` is one of our own drawings.
    Q_INVOKABLE static bool drawn(const QString &name);
    // The pixel size at which the icon font's glyph fills a mark of `size`.
    Q_INVOKABLE static int glyphSize(double size);
    // Every symbol name in the table.
    static QStringList names();

    // Paints the mark of `name` over the square `box` (its size is the mark's size) in `color`;
    // a weight above regular thickens it. Nothing for a name that is not in the table.
    static void paint(QPainter *painter, const QString &name, const QRectF &box,
                      const QColor &color, int weight = 400);

private:
    Symbols() = default;
};

// One drawn mark, painted over its item's centre square of `size`; the item is larger than the
// square by the same margin that the font's glyphs have, so that no drawing is cut at its edge.
class SymbolFace : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(int weight READ weight WRITE setWeight NOTIFY changed)

public:
    explicit SymbolFace(QQuickItem *parent = nullptr);

    QString name() const { return mark; }
    void setName(const QString &value);
    double size() const { return edge; }
    void setSize(double value);
    QColor color() const { return ink; }
    void setColor(const QColor &value);
    int weight() const { return heft; }
    void setWeight(int value);

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QString mark;
    double edge = 13;
    QColor ink = Qt::black;
    int heft = 400;
};
