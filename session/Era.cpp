// The era's check against the session's sign-out generation, and the wait that ends with it.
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

QCoro::Task<> settle(Era era, QCoro::Task<> work)
{
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    era.check();
    if (failure) std::rethrow_exception(failure);
}
