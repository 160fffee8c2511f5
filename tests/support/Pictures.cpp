// Pixel comparisons of the tray tests.
#include "tests/support/Pictures.h"

#include <QPainter>
#include <QtGlobal>

QImage laid(const QImage &picture, QRgb ground)
{
    QImage out(picture.size(), QImage::Format_RGB32);
    out.fill(ground);
    QPainter p(&out);
    p.drawImage(0, 0, picture);
    return out;
}

double difference(const QImage &shot, QPoint at, const QImage &laid)
{
    double sum = 0;
    for (int y = 0; y < laid.height(); ++y)
        for (int x = 0; x < laid.width(); ++x) {
            const QRgb a = laid.pixel(x, y), b = shot.pixel(at.x() + x, at.y() + y);
            sum +=
                qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        }
    return sum / (3.0 * laid.width() * laid.height());
}
