// The main function of a GUI test binary that is also the desktop portal stand-in: started with
// "--portal <name> [<settings>]" (as PortalStandIn does) it serves the portal, otherwise it runs
// the tests of `TestClass`, like QTEST_MAIN.
#pragma once

#include "tests/support/PortalStandIn.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#define LUMORA_PORTAL_TEST_MAIN(TestClass)                                                         \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        if (argc >= 3 && qstrcmp(argv[1], "--portal") == 0) {                                      \
            QCoreApplication app(argc, argv);                                                      \
            const QStringList args = app.arguments();                                              \
            return PortalService::run(args[2], args.mid(3));                                       \
        }                                                                                          \
        QGuiApplication app(argc, argv);                                                           \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
