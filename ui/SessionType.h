// Makes the application's Session known to QML as a type, so that views can declare
// `property Session s`. The views never create one: the shell hands its one session down.
#pragma once

#include "session/Session.h"

#include <QObject>
#include <QtQml/qqml.h> // QML_FOREIGN needs the registration internals, not only the macros
#include <QtQml/qqmlregistration.h>

struct SessionType
{
    Q_GADGET
    QML_FOREIGN(Session)
    QML_NAMED_ELEMENT(Session)
    QML_UNCREATABLE("The application's one session is handed to the views.")
};

// The session's "保持登录" switch (Session::keep), which the sign-in card and the account menu
// bind.
struct KeepType
{
    Q_GADGET
    QML_FOREIGN(Keep)
    QML_NAMED_ELEMENT(Keep)
    QML_UNCREATABLE("The session's one switch is read through Session.keep.")
};
