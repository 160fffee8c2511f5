// The type of the views: their two faces, and the line height that the design's sizes assume of
// a system font, about 1.2 times the size. Noto Sans CJK's own line box is nearly 1.45 times its
// size, so a text drawn in it is set in lines of this height instead, its letters centred in each.
// Also how wide a single line of text is as Qt Quick lays it out, for rules that size a text
// from the room it has, and the sizes such a rule measures by: the views set these from here too,
// so that each is written once.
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
    Q_PROPERTY(int caption READ caption CONSTANT)
    Q_PROPERTY(qreal cardPadding READ cardPadding CONSTANT)
    Q_PROPERTY(int creditPercent READ creditPercent CONSTANT)
    Q_PROPERTY(qreal creditSpacing READ creditSpacing CONSTANT)

public:
    static Type *instance();
    static Type *create(QQmlEngine *, QJSEngine *);

    static QString sans();
    static QString mono();

    // The pixel size of the small grey texts (Caption), among them "积分" beside the remaining
    // credit.
    static constexpr int caption() { return 11; }
    // The padding of a card on every side (Card).
    static constexpr qreal cardPadding() { return 20; }
    // The remaining credit's row on the home page: the percentage's pixel size (semibold), and
    // the spacing between the row's parts.
    static constexpr int creditPercent() { return 12; }
    static constexpr qreal creditSpacing() { return 6; }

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
