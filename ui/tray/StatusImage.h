// The tray's status image: a credit gauge with the percentage beside it when signed in, the
// product name when signed out. It is drawn in black and carries its picture in opacity only, so
// it can be shown in whatever colour the desktop's panel writes its text.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

// The status image for the remaining-credit `ratio` (not limited; a negative credit gives a
// negative ratio) at `scale` device pixels per point: 62 x 18 points signed in, 72 x 18 signed
// out. Every pixel is black; only its opacity varies.
QImage menuBarImage(double ratio, bool signedIn, qreal scale = 1);

// The tray's own picture for a square slot of `pixels` device pixels, drawn for that size (not
// scaled from another): a dark round plate carrying white ink, so that it reads on a light panel
// and a dark one alike whatever the desktop's colour scheme says. Signed in, a ring gauge of the
// remaining-credit `ratio` (limited to 0..1) from twelve o'clock clockwise, with the rounded
// percentage's digits inside from `digitsFrom` pixels up; signed out, the program's mark (an open
// ring round a disc).
QImage trayImage(double ratio, bool signedIn, int pixels);

// The slot sizes panels give (16, 22, 24, 32, 48) and their doubles, smallest first.
QList<int> traySizes();

// The smallest slot that shows the digits: below it a ring alone is what a glance can read.
inline constexpr int digitsFrom = 22;

// The digits the tray's gauge writes: the rounded percentage without its sign ("82", "-5").
QString trayDigits(double ratio);

// `image` recoloured to `ink`, keeping its opacity.
QImage inked(const QImage &image, const QColor &ink);
