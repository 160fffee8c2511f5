// The type of the views: their two faces, and the line height that the design's sizes assume of
// a system font, about 1.2 times the size. Noto Sans CJK's own line box is nearly 1.45 times its
// size, so a text drawn in it is set in lines of this height instead, its letters centred in each.
// Also how wide a single line of text is as Qt Quick lays it out, for rules that size a text
// from the room it has.
#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

class Type : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString sans READ sans CONSTANT)
    Q_PROPERTY(QString mono READ mono CONSTANT)

public:
    static Type *instance();
    static Type *create(QQmlEngine *, QJSEngine *);

    static QString sans();
    static QString mono();

    // The design's line height for a font of `pixelSize`: 1.2 times the size.
    Q_INVOKABLE static qreal lineHeight(qreal pixelSize);
    // The padding above and below a text in `font` set in lines of the design's line height with
    // `spacing` more between them, that make it exactly as tall as those lines, its letters
    // centred in each: negative where the font's own line box is the taller.
    Q_INVOKABLE static qreal topPadding(const QFont &font);
    Q_INVOKABLE static qreal bottomPadding(const QFont &font, qreal spacing = 0);

    // The sans face at `pixelSize` and `weight`, as a view's text sets it.
    static QFont face(int pixelSize, QFont::Weight weight = QFont::Normal);
    // The width of `text` on one line in `font`, as a Qt Quick text measures its own.
    static qreal advance(const QString &text, const QFont &font);

    // Lets go of the pages of the font files that this process has read so far. FreeType reads
    // a face from its file mapped into memory, and each read maps the 64 KiB around it: a few
    // dozen glyphs of the CJK faces (19 MB files) leave 5 to 7 MB of each file counted to the
    // process. The glyphs drawn so far are cached as images, so the file is read again only for
    // a glyph not drawn before; then just the pages around it come back. Safe at any time: the
    // mappings are read-only copies of files, which the system reads in again on the next use.
    static void releaseFontFiles();

private:
    Type() = default;
};
