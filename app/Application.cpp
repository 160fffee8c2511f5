// The application library (liblumora-app.so), loaded by the lumora executable in application
// mode. Its one exported function runs the application for the rest of the process's life.
#include "Gateway.h"
#include "Issue.h"
#include "Settings.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// A start that cannot go on: one line on stderr, status 2.
int refuse(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stderr);
    return 2;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int lumora_app_main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        // The relay client the session will own; without a usable endpoint there is no start.
        Gateway api(Settings::relayEndpoint());
    } catch (const Settings::Error &error) {
        return refuse(error.text);
    } catch (const Issue &issue) {
        return refuse(QStringLiteral("RelayEndpoint：") + issue.text);
    }
    return 0;
}
