// What the session's test binaries share: the base of their test classes, the locale they read
// numbers and dates in, signing in, the relay's request bodies, a stand-in for the desktop's URL
// handler and a machine for launch tests.
#pragma once

#include "launcher/Discovery.h"
#include "launcher/Launcher.h"
#include "launcher/Store.h"
#include "session/Session.h"
#include "session/Texts.h"
#include "tests/support/Codex.h"
#include "tests/support/Drive.h"
#include "tests/support/Files.h"
#include "tests/support/Relay.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <ctime>

namespace Fixture {

inline const QString refused = Texts::Session::refused;
inline const QString tooOld = Texts::Session::tooOld;
inline const QString bye = Texts::Session::signedOut;

// Numbers and dates as the tables below expect them, whatever the machine's locale and zone.
inline void useTestLocale()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qputenv("TZ", "UTC");
    tzset();
}

inline QJsonObject bodyOf(const QJsonObject &request)
{
    return QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
}

inline QString text(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

inline Json plan(const QString &id)
{
    return QJsonObject{{"id", id}};
}

// A configuration folder of the case's own ($XDG_CONFIG_HOME), so that what one case remembers
// cannot reach another; the earlier value comes back at the end.
struct ConfigHome
{
    QTemporaryDir dir;
    const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray earlier = qgetenv("XDG_CONFIG_HOME");

    ConfigHome() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path())); }
    ~ConfigHome()
    {
        if (had)
            qputenv("XDG_CONFIG_HOME", earlier);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    QString file() const { return dir.path() + QStringLiteral("/Lumora/preferences.json"); }

    // The profile ids the file lists, read with a JSON parser; a missing file lists none.
    QStringList remembered() const
    {
        if (!QFileInfo::exists(file())) return {};
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(readFile(file()), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {QStringLiteral("(not a JSON object)")};
        QStringList ids;
        for (const QJsonValue id : document.object().value("profilesToClear").toArray())
            ids.append(id.toString());
        return ids;
    }
};

// Stands in for the desktop's URL handler and remembers what it was asked to open.
struct Browser
{
    QList<QUrl> opened;
    bool works = true;

    void attach(Session &s)
    {
        s.payment().opener = [this](const QUrl &url) {
            opened.append(url);
            return works;
        };
    }
    QString checkoutId() const
    {
        return opened.isEmpty() ? QString() : opened.last().path().section('/', -1);
    }
};

// A machine for one launch test: its own data folders, the pinned Codex CLI at one of the tool
// locations, a Codex desktop entry whose program records its CODEX_HOME, and a recorder terminal.
struct Machine
{
    QTemporaryDir scratch;
    QProcess instance; // a running "desktop application", when a case wants one

    QString at(const QString &relative) const { return scratch.filePath(relative); }
    QString desktopLog() const { return at("desk.log"); }
    QString terminalLog() const { return at("terminal.log"); }
    QString profileFolder(const QString &profile) const
    {
        return at("data/Ferrow/Profiles/") + profile;
    }
    // Nothing of a launch happened for `profile`: no profile written, no launch token stored,
    // no desktop application started.
    bool untouched(const QString &profile) const
    {
        return !QFileInfo::exists(profileFolder(profile)) &&
               !Store::lookup(profile.toStdString()).has_value() &&
               !QFileInfo::exists(desktopLog());
    }

    void install()
    {
        QVERIFY(scratch.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(at("data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(at("dirs")));
        Launcher::places() = {at("root"), at("home"), qEnvironmentVariable("LUMORA_BIN")};
        linkCodex(at("root"));

        QVERIFY(writeFile(at("desk/codex-desktop"),
                          "#!/bin/sh\nprintf '%s' \"${CODEX_HOME-unset}\" > '" +
                              QFile::encodeName(desktopLog()) + "'\n",
                          true));
        codexDesktopEntry(at("data/applications"), at("desk/codex-desktop"));
        recordingTerminal(at("terminal"), terminalLog());
    }

    // Makes the desktop application look open: a process whose executable lies in its folder.
    void openDesktop()
    {
        QVERIFY(QFile::copy("/bin/sleep", at("desk/codex-running")));
        QVERIFY(QFile::setPermissions(at("desk/codex-running"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        instance.start(at("desk/codex-running"), {"60"});
        QVERIFY(instance.waitForStarted());
        QVERIFY(Launcher::running());
    }

    ~Machine()
    {
        if (instance.state() != QProcess::NotRunning) {
            instance.kill();
            instance.waitForFinished();
        }
        Launcher::places() = {};
        qunsetenv("TERMINAL");
    }
};

// The base of the binaries' test classes: one development relay for all of a binary's tests, put
// back to its seed (and its launch tokens forgotten) before each; a test that stops the relay
// starts one of its own. Numbers and dates are read in the test locale throughout.
class SessionTest : public QObject
{
    Q_OBJECT

protected:
    Relay relay;

private slots:
    void initTestCase() { useTestLocale(); }
    void init()
    {
        relay.reset();
        relay.forgetLaunchTokens();
    }
};

} // namespace Fixture

// Signs `s` in as `who`, failing the calling test when that does not work.
#define SIGN_IN(s, who, password) QVERIFY2(signInAs(s, who, password), qPrintable((s).notice()))

#define SIGN_IN_DEMO(s) SIGN_IN(s, QStringLiteral("demo"), QStringLiteral("demo1234"))
