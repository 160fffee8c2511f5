// The views' reduce-motion setting.
#include "ui/art/Motion.h"

#include "ui/Portal.h"

#include <QQmlEngine>

Motion::Motion(Portal &source) : portal(source)
{
    connect(&portal, &Portal::reduceMotionChanged, this, &Motion::reduceChanged);
}

Motion *Motion::instance()
{
    static Motion *one = new Motion(*Portal::instance());
    return one;
}

Motion *Motion::create(QQmlEngine *, QJSEngine *)
{
    Motion *one = instance();
    QQmlEngine::setObjectOwnership(one, QQmlEngine::CppOwnership);
    return one;
}

bool Motion::reduce() const
{
    return portal.reduceMotion();
}
