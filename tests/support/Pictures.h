// Comparing what a desktop host drew with the picture the program gave it, for the tray tests
// that read a real panel's pixels back.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>

// `picture` laid on a bar of the colour `ground`, as a panel draws an item with transparency.
QImage laid(const QImage &picture, QRgb ground);

// The mean difference per colour channel (0 to 255) between `shot` at `at` and `laid`.
double difference(const QImage &shot, QPoint at, const QImage &laid);
