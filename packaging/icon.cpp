// Build-time tool: scales the brand mark to one square size of the desktop icon theme.
//   lumora-icon <brand mark> <size> <output png>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: lumora-icon <brand mark> <size> <output png>\n");
        return 2;
    }
    const QImage mark(QString::fromLocal8Bit(argv[1]));
    bool number = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&number);
    if (mark.isNull() || !number || size <= 0) {
        std::fprintf(stderr, "lumora-icon: cannot read %s or size %s\n", argv[1], argv[2]);
        return 1;
    }
    // The mark is square; a non-square one keeps its shape, centred on a transparent square.
    const QImage scaled = mark.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    painter.end();
    if (!icon.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "lumora-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
