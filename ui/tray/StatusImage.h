// The tray's status image: a credit gauge with the percentage beside it when signed in, the
// product name when signed out. It is drawn in black and carries its picture in opacity only, so
// it can be shown in whatever colour the desktop's panel writes its text.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The status image for the remaining-credit `ratio` (not limited; a negative credit gives a
// negative ratio) at `scale` device pixels per point: 62 x 18 points signed in, 72 x 18 signed
// out. Every pixel is black; only its opacity varies.
QImage menuBarImage(double ratio, bool signedIn, qreal scale = 1);

// `image` recoloured to `ink`, keeping its opacity.
QImage inked(const QImage &image, const QColor &ink);
