// The application library (liblumora-app.so), loaded by the lumora executable in application
// mode. Its one exported function runs the application for the rest of the process's life.
#include "app/LumoraApp.h"
#include "service/Issue.h"
#include "service/Language.h"
#include "session/Settings.h"

#include <QApplication>

#include <cstdio>
#include <memory>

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
    // A QApplication, not a QGuiApplication: the tray item needs QtWidgets.
    QApplication app(argc, argv);
    // Qt's own texts, such as a transport failure shown in the notice line, in the desktop's
    // language; the program's own texts are Chinese whatever it is.
    const auto platformTexts = Language::follow();
    std::unique_ptr<LumoraApp> shell;
    try {
        // The one session and its relay client; without a usable endpoint there is no start.
        shell = std::make_unique<LumoraApp>();
    } catch (const Settings::Error &error) {
        return refuse(error.text);
    } catch (const Issue &issue) {
        return refuse(QStringLiteral("RelayEndpoint：") + issue.text);
    } catch (const LumoraApp::Broken &broken) {
        return refuse(broken.text);
    }
    return shell->exec();
}
