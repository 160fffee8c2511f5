// The orb's rules: colour cycle, clamping and pointer tracking.
#include "ui/art/Orb.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<Hsb, 4> stops{{
    {221.0 / 360.0, 0.7752, 0.9961},
    {275.0 / 360.0, 0.812, 0.9428},
    {0.075, 0.76, 1.0},
    {0.0, 0.76, 1.0},
}};

double unit(double v)
{
    return std::clamp(v, -1.0, 1.0);
}

// 2001-01-01 00:00 UTC in seconds since 1970: the clock the colour flow is defined against.
constexpr double reference = 978307200.0;

double wallClock()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - reference;
}

// The ease-in-out curve of the platform's animations: a cubic Bezier through (0.42, 0) and
// (0.58, 1), solved for x by bisection.
double easeInOut(double x)
{
    auto bezier = [](double t, double a, double b) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 30; ++i) {
        t = (lo + hi) / 2;
        if (bezier(t, 0.42, 0.58) < x)
            lo = t;
        else
            hi = t;
    }
    return bezier(t, 0, 1);
}

} // namespace

Hsb aiColor(double x)
{
    const double f = (x - std::floor(x)) * 4;
    const int i = int(std::floor(f)) % 4;
    const int j = (i + 1) % 4;
    const double u = f - std::floor(f);
    const double s = u * u * (3 - 2 * u);

    // The hue takes the short way round the circle.
    double d = stops[j].hue - stops[i].hue;
    if (d > 0.5)
        d -= 1;
    else if (d < -0.5)
        d += 1;
    double hue = stops[i].hue + d * s;
    hue -= std::floor(hue);

    return {hue, stops[i].saturation + (stops[j].saturation - stops[i].saturation) * s,
            stops[i].brightness + (stops[j].brightness - stops[i].brightness) * s};
}

double clampRatio(double ratio)
{
    if (std::isnan(ratio)) return 0;
    return std::clamp(ratio, 0.0, 1.0);
}

double bobOffset(double seconds)
{
    // Forward 0...3 s, back 3...6 s, repeating.
    double u = std::fmod(std::max(0.0, seconds), 6.0) / 3.0;
    if (u > 1) u = 2 - u;
    return 3.0 - 8.0 * easeInOut(u);
}

Orb::Orb(QObject *parent) : QObject(parent)
{
    colours = wallClock();
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1000 / rate);
    connect(&timer, &QTimer::timeout, this, &Orb::tick);
}

void Orb::setLive(bool on)
{
    if (on == shown) return;
    shown = on;
    // Coming on screen starts the idle motion, unless motion is reduced.
    if (shown && !reduce && (!floats || !spins)) {
        floats = true;
        spins = true;
    }
    emit liveChanged();
    retime();
}

void Orb::setFrameRate(int perSecond)
{
    if (perSecond == rate || perSecond <= 0) return;
    rate = perSecond;
    timer.setInterval(1000 / rate);
    emit liveChanged();
}

double Orb::outerTurn() const
{
    return std::fmod(spinTime / 16.0, 1.0) * 360.0;
}

double Orb::innerTurn() const
{
    return -std::fmod(spinTime / 12.0, 1.0) * 360.0;
}

void Orb::retime()
{
    // Something to move: the rings once turning, else the bob and the colours unless reduced.
    const bool run = shown && (spins || !reduce);
    if (run == timer.isActive()) return;
    if (run) {
        since.start();
        timer.start();
    } else {
        timer.stop();
    }
    emit idleChanged();
    emit frame();
}

void Orb::tick()
{
    const double seconds = double(since.restart()) / 1000.0;
    advance(std::min(seconds, 0.25));
}

void Orb::advance(double seconds)
{
    if (spins) spinTime += seconds;
    if (floats && !reduce) bobTime += seconds;
    if (!reduce) colours = wallClock();
    emit frame();
}

void Orb::setRatio(double value)
{
    if (value == raw) return;
    raw = value;
    emit ratioChanged();
}

void Orb::setReduceMotion(bool on)
{
    if (on == reduce) return;
    reduce = on;
    emit changed();
    emit idleChanged();
    emit frame();
    retime();
}

void Orb::setSize(double value)
{
    if (value == edge || value <= 0) return;
    edge = value;
    emit changed();
}

void Orb::track(double x, double y)
{
    if (reduce) return;
    const double half = edge / 2;
    const QPointF next(unit(x / half - 1), unit(y / half - 1));
    if (hover && next == spot) return;
    hover = true;
    spot = next;
    emit changed();
}

void Orb::leave()
{
    if (reduce || (!hover && spot.isNull())) return;
    hover = false;
    spot = {};
    emit changed();
}
