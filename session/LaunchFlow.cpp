// The launches of Codex, the line test and the clean-up of the launch tokens.
#include "session/LaunchFlow.h"
#include "session/Texts.h"

#include "launcher/Config.h"
#include "launcher/Discovery.h"
#include "launcher/Launch.h"
#include "launcher/Launcher.h"
#include "service/Gateway.h"
#include "service/Issue.h"
#include "session/Session.h"

const QString LaunchFlow::folderAccept = Texts::Session::folderAccept;

LaunchFlow::LaunchFlow(Session &session) : QObject(&session), s(session) {}

void LaunchFlow::setTesting(bool value)
{
    if (m_testing == value) return;
    m_testing = value;
    emit testingChanged();
}

// Launch and line test

QCoro::Task<QString> LaunchFlow::grant(Era era, QString path, bool desktop)
{
    const QString before = s.model();
    co_await s.reread(era);
    // The period's end is the relay's to judge here: a clock a little ahead of its own does not
    // refuse a launch it would grant.
    if (s.me().n(QStringLiteral("credit")) <= 0 || s.model().isEmpty() || s.model() != before)
        throw Issue{Texts::Session::changed};
    if (desktop && Launcher::running()) throw Issue{Texts::Session::codexRunning};

    const Json granted = co_await s.call(era, path, API::forModel(s.model()));
    const QString token = API::token(granted);
    if (token.isEmpty()) throw Issue{Texts::Session::noLaunchGrant};
    co_return token;
}

QCoro::Task<> LaunchFlow::startDesktop()
{
    const Era era = s.here();
    const QString token = co_await grant(era, API::launch, true);
    co_await open(era, token, std::nullopt);
}

QCoro::Task<> LaunchFlow::startTerminal(QString project)
{
    // A folder that the script could not name is refused before the relay grants anything.
    Launcher::checkProject(project);
    const Era era = s.here();
    const QString token = co_await grant(era, API::launch);
    co_await open(era, token, project);
}

QCoro::Task<> LaunchFlow::testLine()
{
    const Era era = s.here();
    const QString token = co_await grant(era, API::probe);
    co_await settle(era, s.api().probe(s.model(), token, era.scope));
    co_await s.reread(era);
    s.setNotice(Texts::Session::linePassed);
}

QCoro::Task<> LaunchFlow::open(Era era, QString token, std::optional<QString> project)
{
    // Nothing below may happen for an account that has signed out meanwhile: its token would
    // outlive the sign-out that was meant to revoke it.
    const QString id = s.profile();
    const QString folder = Launcher::folder(id);
    co_await settle(era,
                    Launcher::prepare(s.api().base(), id, s.models(), s.accountName(), folder));
    if (!launched.contains(id)) launched.append(id);
    try {
        Launcher::save(token, id);
    } catch (const Issue &) {
        // The earlier item may have outlived the delete of the save in a locked keyring; once the
        // keyring is unlocked Codex would go on with that stale token. Try again now and later.
        drop(id);
        throw;
    }
    keep(id);
    co_await settle(era, Launcher::launch(folder, project));
    s.setNotice(Texts::Session::launchSent);
}

void LaunchFlow::runDesktop()
{
    s.task([this] { return startDesktop(); });
}

void LaunchFlow::runLineTest()
{
    // The confirmation may be answered after its account signed out: that answer starts nothing.
    if (!s.isSigned()) return;
    s.task([this] { return testLine(); });
}

void LaunchFlow::terminal()
{
    choosing = true;
    emit folderAsked(folderAccept);
}

void LaunchFlow::answerFolder(const QUrl &folder)
{
    if (!choosing) return;
    choosing = false;
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : QString();
    if (path.isEmpty()) return;
    terminalIn(path);
}

// Recent project folders

void LaunchFlow::terminalIn(const QString &folder)
{
    if (!s.isSigned() || folder.isEmpty()) return;
    s.task([this, folder] { return terminalLaunch(folder); });
}

QCoro::Task<> LaunchFlow::terminalLaunch(QString folder)
{
    const auto told = [this](std::optional<Launcher::Files::Written> written) {
        if (written) s.unsaved(Preferences::name, Preferences::notice(*written));
    };
    // A name that lost bytes is refused as the chooser's answer is; a folder gone since the menu
    // showed it is dropped before the relay grants anything.
    Launcher::checkProject(folder);
    const QString id = s.profile();
    if (!Recent::there(folder)) {
        told(m_recent.forget(id, folder));
        throw Issue{Texts::Session::recentGone.arg(Recent::name(folder))};
    }
    co_await startTerminal(folder);
    told(m_recent.remember(id, folder));
}

QStringList LaunchFlow::recentFolders()
{
    std::optional<Launcher::Files::Written> written;
    QStringList folders = m_recent.offered(s.profile(), &written);
    if (written) s.unsaved(Preferences::name, Preferences::notice(*written));
    return folders;
}

void LaunchFlow::launchOriginal()
{
    s.task([] { return Launcher::launch(std::nullopt, std::nullopt); });
}

void LaunchFlow::withdraw()
{
    setTesting(false);
    if (choosing) {
        choosing = false;
        emit folderWithdrawn();
    }
}

// Launch tokens

bool LaunchFlow::forget()
{
    // The current profile, and every profile a launch stored a token for since sign-in: a relay
    // reply without "id" may have changed the record's profile after the launch.
    const QString current = s.profile();
    bool kept = !drop(current);
    for (const QString &id : std::as_const(launched)) {
        if (id != current) kept = !drop(id) || kept;
    }
    launched.clear();
    return !kept;
}

bool LaunchFlow::drop(const QString &id)
{
    const bool gone = Launcher::clear(id);
    QStringList ids = preferences.pending();
    if (gone)
        ids.removeAll(id);
    else if (!ids.contains(id))
        ids.append(id);
    setPending(ids);
    return gone;
}

void LaunchFlow::dropPending()
{
    const QStringList ids = preferences.pending();
    if (ids.isEmpty()) return;
    QStringList kept;
    for (const QString &id : ids) {
        if (!Launcher::clear(id)) kept.append(id);
    }
    setPending(kept);
}

void LaunchFlow::keep(const QString &id)
{
    QStringList ids = preferences.pending();
    if (ids.removeAll(id) > 0) setPending(ids);
}

void LaunchFlow::setPending(const QStringList &ids)
{
    s.unsaved(Preferences::name, Preferences::notice(preferences.setPending(ids)));
}
