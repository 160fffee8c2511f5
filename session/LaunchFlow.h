// The launch flow: Codex started in the account's own profile, as the desktop application or as
// the command-line tool in a terminal at a project folder, and the line test, which asks the relay
// for one streamed model reply instead. Each re-reads the account first and has the relay grant a
// token for its model. Also the clean-up of the launch tokens stored in the keyring: at sign-out,
// and again later for an item a locked keyring kept. The session owns it; the home page, the tray
// and the window's dialogs reach it through the session's `launch`.
#pragma once

#include "session/Era.h"
#include "session/Preferences.h"
#include "session/Recent.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class Session;

class LaunchFlow : public QObject
{
    Q_OBJECT
    // The line-test confirmation is on screen.
    Q_PROPERTY(bool testing READ testing WRITE setTesting NOTIFY testingChanged)

public:
    explicit LaunchFlow(Session &session);

    bool testing() const { return m_testing; }
    void setTesting(bool value);
    // Whether a launch of this sign-in stored a launch token for profile `id`.
    bool launchedHere(const QString &id) const { return launched.contains(id); }

    // Actions, meant to run through Session::task(). Each re-reads the account, has the relay
    // grant a launch token for its model and refuses when the credit or the model changed.
    // The desktop application in the account's profile (refused while Codex's own runs).
    QCoro::Task<> startDesktop();
    // The command-line tool in a terminal at `project`.
    QCoro::Task<> startTerminal(QString project);
    // One streamed model request with a probe token; no profile file, no stored token.
    QCoro::Task<> testLine();

    // What the views call.
    Q_INVOKABLE void runDesktop();
    Q_INVOKABLE void runLineTest();
    // Asks for a project folder (folderAsked); a chosen one is launched in a terminal.
    Q_INVOKABLE void terminal();
    Q_INVOKABLE void answerFolder(const QUrl &folder); // an empty URL: the user cancelled
    // Recent project folders: a terminal launch in `folder` (one of them, or the chooser's)
    // through task(), which makes it the account's most recent one once Codex was started; and
    // the account's folders as a menu offers them (those gone are dropped).
    Q_INVOKABLE void terminalIn(const QString &folder);
    QStringList recentFolders();
    Recent &recent() { return m_recent; }
    // Opens the Codex desktop application with the user's own configuration, through task().
    Q_INVOKABLE void launchOriginal();

    // The accept button of the project-folder chooser.
    static const QString folderAccept;

signals:
    void testingChanged();
    // The UI shows a modal chooser of one folder (no files) with this accept button and answers
    // through answerFolder().
    void folderAsked(const QString &accept);
    // The account the folder was asked for signed out: the UI closes the chooser unanswered.
    void folderWithdrawn();

private:
    friend class Session;

    // Re-reads the account and takes a token of `path` (/launch, /probe) for its model.
    // `desktop` refuses, after the re-read, while Codex's own desktop application runs.
    QCoro::Task<QString> grant(Era era, QString path, bool desktop = false);
    // Writes the profile, stores the token and starts Codex in it.
    QCoro::Task<> open(Era era, QString token, std::optional<QString> project);

    // Closes the questions of a generation that ended: the line-test confirmation, the chooser.
    void withdraw();
    // Deletes the launch tokens of the sign-in: the current profile's and every profile a launch
    // stored one for. False when a locked keyring kept one.
    bool forget();
    // Deletes the launch token of profile `id`. A locked keyring keeps the item (deleting it would
    // take an unlock, which may prompt): the id is then remembered and tried again at the next
    // start or sign-in. True when the item is gone.
    bool drop(const QString &id);
    // Tries every remembered profile id again; ids whose item is still there stay remembered.
    void dropPending();
    // Forgets a remembered id of `id`: its item is now Codex's current token.
    void keep(const QString &id);
    void setPending(const QStringList &ids);
    QCoro::Task<> terminalLaunch(QString folder);

    Session &s;
    bool m_testing = false;
    bool choosing = false; // the project-folder chooser is on screen
    QStringList launched;  // profile ids that a launch stored a token for since sign-in
    Preferences preferences;
    Recent m_recent;
};
