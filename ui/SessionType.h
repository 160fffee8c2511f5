// Makes the application's Session known to QML as a type, so that views declare
// `required property Session s` and name its pages (`Session.Wallet`), and its rooms that the views
// reach through it (`s.payment`, `s.launch`, `s.walletForm`). The views never create one: the shell
// hands its one session down. Its properties reach the module's type information (and qmllint) from
// the session library's metatypes (session/CMakeLists.txt), which the type registration reads as
// foreign types.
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

struct PaymentFlowType
{
    Q_GADGET
    QML_FOREIGN(PaymentFlow)
    QML_NAMED_ELEMENT(PaymentFlow)
    QML_UNCREATABLE("The session's payment flow is reached through the session.")
};

struct LaunchFlowType
{
    Q_GADGET
    QML_FOREIGN(LaunchFlow)
    QML_NAMED_ELEMENT(LaunchFlow)
    QML_UNCREATABLE("The session's launch flow is reached through the session.")
};

struct WalletFormType
{
    Q_GADGET
    QML_FOREIGN(WalletForm)
    QML_NAMED_ELEMENT(WalletForm)
    QML_UNCREATABLE("The session's wallet form is reached through the session.")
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
