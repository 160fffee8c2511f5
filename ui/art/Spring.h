// A value that follows its target like a damped spring, described by two numbers:
// response (the period of the undamped spring, in seconds) and damping fraction (1 = no bounce).
// Driven by Qt's animation clock, so it advances once per frame and sleeps when settled.
#pragma once

#include <QAbstractAnimation>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class Spring : public QAbstractAnimation
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(double response READ response WRITE setResponse NOTIFY shapeChanged)
    Q_PROPERTY(double damping READ damping WRITE setDamping NOTIFY shapeChanged)
    Q_PROPERTY(bool animated READ animated WRITE setAnimated NOTIFY animatedChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit Spring(QObject *parent = nullptr);

    double target() const { return goal; }
    // The first target is taken at once; later ones are followed.
    void setTarget(double value);
    double value() const { return x; }

    double response() const { return period; }
    void setResponse(double seconds);
    double damping() const { return zeta; }
    void setDamping(double fraction);

    // When cleared, the value jumps to each new target (reduced motion).
    bool animated() const { return follow; }
    void setAnimated(bool on);

    bool running() const { return state() == Running; }

    int duration() const override { return -1; }

    // Advances the spring by `seconds`; returns true once it has come to rest on the target.
    bool advance(double seconds);

signals:
    void targetChanged();
    void valueChanged();
    void shapeChanged();
    void animatedChanged();
    void runningChanged();

protected:
    void updateCurrentTime(int time) override;
    void updateState(State newState, State oldState) override;

private:
    void jump();

    double goal = 0;
    double x = 0;
    double v = 0;
    double period = 0.5;
    double zeta = 0.8;
    bool follow = true;
    bool primed = false;
    int last = 0;
};
