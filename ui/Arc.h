// The orb's credit arc: a stroked circle trimmed to the credit ratio, coloured by an angular
// gradient of 33 colours from aiColor that stand where `clock` puts them.
#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class Arc : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double ratio READ ratio WRITE setRatio NOTIFY ratioChanged)
    Q_PROPERTY(double diameter READ diameter WRITE setDiameter NOTIFY shapeChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY shapeChanged)
    Q_PROPERTY(double clock READ clock WRITE setClock NOTIFY clockChanged)

public:
    explicit Arc(QQuickItem *parent = nullptr);

    // The drawn share of the circle; values outside 0...1 are drawn clamped.
    double ratio() const { return share; }
    void setRatio(double value);
    double diameter() const { return across; }
    void setDiameter(double value);
    double lineWidth() const { return line; }
    void setLineWidth(double value);

    // Seconds since 2001-01-01 00:00 UTC: the colours move on by 0.175 of their cycle a second.
    double clock() const { return seconds; }
    void setClock(double value);

    // The phase of the colour cycle at `seconds`.
    static double phase(double seconds) { return seconds * 0.175; }

    void paint(QPainter *painter) override;

signals:
    void ratioChanged();
    void shapeChanged();
    void clockChanged();

private:
    double share = 1.0;
    double across = 184;
    double line = 7;
    double seconds = 0;
};
