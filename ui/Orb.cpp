// The orb's rules: colour cycle, clamping and pointer tracking.
#include "Orb.h"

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

Orb::Orb(QObject *parent) : QObject(parent) {}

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
