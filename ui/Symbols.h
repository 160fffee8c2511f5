// The one table from the program's symbol names to Material Icons glyphs, and the icon font itself
// (compiled into the program as a resource).
#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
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
    // The glyph standing for `name`, or an empty text for a name that is not in the table.
    Q_INVOKABLE static QString glyph(const QString &name);
    // Every symbol name in the table.
    static QStringList names();

private:
    Symbols() = default;
};
