// Session driving shared by the test binaries.
#include "tests/support/Drive.h"

#include "session/Session.h"

#include <QTest>

bool signInAs(Session &s, const QString &name, const QString &password, int ms)
{
    s.runSignIn({name, password});
    return QTest::qWaitFor([&] { return !s.busy(); }, ms) && s.isSigned();
}
