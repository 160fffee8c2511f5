// Driving a Session the way its callers do, for tests that need one signed in first.
#pragma once

#include <QString>

class Session;

// Signs `s` in as `name` and waits up to `ms` for the attempt to end; true when it is signed in.
// On false, `s.notice()` says why.
bool signInAs(Session &s, const QString &name, const QString &password, int ms = 15000);
