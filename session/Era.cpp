// The era's check against the session's sign-out generation.
#include "session/Era.h"

#include "session/Session.h"

bool Era::live() const
{
    return self && self->epoch == epoch && scope;
}

void Era::check() const
{
    if (!live()) throw Superseded{};
}
