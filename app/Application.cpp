// The application library (liblumora-app.so), loaded by the lumora executable in application
// mode. Its one exported function runs the application for the rest of the process's life.
#include "app/Instance.h"
#include "app/Language.h"
#include "app/LumoraApp.h"
#include "app/Texts.h"
#include "service/Issue.h"
#include "session/Settings.h"

#include "ui/tray/XEmbed.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// A start that cannot go on: one line on stderr, status 2.
int refuse(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stderr);
    return 2;
}

// While the platform starts, Qt's lines are held back: when it cannot reach the display it
// says so over several lines and aborts, where this program says one line and exits with 2.
QStringList held;
QtMessageHandler earlier = nullptr;

void holdWhileStarting(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        held.append(qFormatLogMessage(type, context, text));
        return;
    }
    const QByteArray display =
        qgetenv("WAYLAND_DISPLAY").isEmpty() ? qgetenv("DISPLAY") : qgetenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, Texts::App::noDisplayReached,
                 display.isEmpty() ? Texts::App::displayUnset : display.constData());
    std::fflush(stderr);
    ::_exit(2);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int lumora_app_main(int argc, char **argv)
{
    earlier = qInstallMessageHandler(holdWhileStarting);
    // A QGuiApplication, or a QApplication where the tray is an XEmbed one, whose item is made
    // of Qt Widgets (loaded only then).
    const std::unique_ptr<QGuiApplication> application(XEmbed::application(argc, argv));
    QGuiApplication &app = *application;
    qInstallMessageHandler(earlier);
    for (const QString &line : std::as_const(held))
        std::fputs(qPrintable(line + u'\n'), stderr);
    held.clear();
    // The desktop entry's name: under Wayland the window's app_id, by which docks and the
    // compositor find the entry's name and icon (and GNOME its notifications' source).
    QGuiApplication::setDesktopFileName(QStringLiteral("app.lumora.Lumora"));
    // A start at login, into the tray (the autostart entry's).
    const bool background = app.arguments().contains(QStringLiteral("--background"));

    // One Lumora per session: a later start shows the first one's window (or, in the
    // background, leaves it as it is) and ends without a window of its own.
    Instance instance;
    if (instance.claim() == Instance::Claim::Taken) {
        if (background || Instance::forward()) return 0;
        // The first one went away meanwhile, or hangs: this one takes its place when it can.
        if (instance.claim() == Instance::Claim::Taken)
            return refuse(QString::fromUtf8(Texts::App::hangingInstance));
    }
    // The token a launcher gave this start for its window, used once for that window; not handed
    // on to the programs Lumora starts (Codex, a terminal, the browser), which are not its window.
    const QString launchToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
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
    instance.setHandler(
        [&shell](const QString &action, const QString &token) { shell->activate(action, token); });
    return shell->exec(background, std::chrono::seconds(10), launchToken);
}
