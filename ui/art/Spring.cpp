// Damped spring integration on the animation clock.
#include "ui/art/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Spring::Spring(QObject *parent) : QAbstractAnimation(parent) {}

void Spring::setTarget(double value)
{
    if (primed && value == goal) return;
    goal = value;
    emit targetChanged();
    if (!primed || !follow) {
        primed = true;
        jump();
        return;
    }
    if (state() != Running) start();
}

void Spring::setResponse(double seconds)
{
    if (seconds == period || seconds <= 0) return;
    period = seconds;
    emit shapeChanged();
}

void Spring::setDamping(double fraction)
{
    if (fraction == zeta || fraction < 0) return;
    zeta = fraction;
    emit shapeChanged();
}

void Spring::setAnimated(bool on)
{
    if (on == follow) return;
    follow = on;
    emit animatedChanged();
    if (!follow) jump();
}

void Spring::jump()
{
    if (state() == Running) stop();
    v = 0;
    if (x != goal) {
        x = goal;
        emit valueChanged();
    }
}

bool Spring::advance(double seconds)
{
    const double omega = 2 * std::numbers::pi / period;
    // Small fixed steps keep the semi-implicit integration stable at any frame rate.
    const int steps = std::max(1, int(std::ceil(seconds / 0.002)));
    const double dt = seconds / steps;
    for (int i = 0; i < steps; ++i) {
        const double a = -omega * omega * (x - goal) - 2 * zeta * omega * v;
        v += a * dt;
        x += v * dt;
    }
    const double scale = std::max(1.0, std::abs(goal));
    if (std::abs(x - goal) < 1e-4 * scale && std::abs(v) < 1e-3 * scale) {
        x = goal;
        v = 0;
        return true;
    }
    return false;
}

void Spring::updateCurrentTime(int time)
{
    const double seconds = std::clamp((time - last) / 1000.0, 0.0, 0.05);
    last = time;
    const bool rest = advance(seconds);
    emit valueChanged();
    if (rest) stop();
}

void Spring::updateState(State newState, State oldState)
{
    if (newState == Running) last = 0;
    if ((newState == Running) != (oldState == Running)) emit runningChanged();
}
