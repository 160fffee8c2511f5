// Secrets audit: after a whole flow (sign in with "保持登录" on, a start signed in with the kept
// sign-in, a Terminal launch that stores the launch token and prepares the profile, the line test,
// the line doctor's seven steps, sign out) the sign-in token (kept in the Secret Service
// meanwhile), the launch tokens and the password appear in no file that the flow could have
// written, on neither output stream of this process and not in the doctor's report; the built
// program prints the launch token in provider-auth mode and nowhere else. The Secret Service keeps
// its own items elsewhere (the desktop session's keyring), on purpose.
#include "launcher/Discovery.h"
#include "launcher/Kept.h"
#include "launcher/Launcher.h"
#include "launcher/Store.h"
#include "session/Doctor.h"
#include "session/Session.h"
#include "session/Texts.h"
#include "tests/support/Codex.h"
#include "tests/support/Files.h"
#include "tests/support/Relay.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

struct Secret
{
    QString name;
    QByteArray value;
};

// Sends this process's standard output and error to two files until `end()`.
class Capture
{
public:
    explicit Capture(const QString &folder)
        : out(folder + QStringLiteral("/stdout")), err(folder + QStringLiteral("/stderr"))
    {
        std::fflush(stdout);
        std::fflush(stderr);
        divert(STDOUT_FILENO, out, saved[0]);
        divert(STDERR_FILENO, err, saved[1]);
    }
    ~Capture() { end(); }

    void end()
    {
        if (ended) return;
        ended = true;
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
            int &keep = saved[fd - STDOUT_FILENO];
            if (keep < 0) continue;
            ::dup2(keep, fd);
            ::close(keep);
            keep = -1;
        }
    }

    const QString out;
    const QString err;

private:
    static void divert(int fd, const QString &path, int &keep)
    {
        keep = ::dup(fd);
        const int file = ::open(QFile::encodeName(path).constData(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0) return;
        ::dup2(file, fd);
        ::close(file);
    }

    int saved[2] = {-1, -1};
    bool ended = false;
};

// The real `codex exec` with the profile `folder` as its home; true when the relay's answer came
// back.
bool answered(const QString &folder, const QString &project, const QString &tmp)
{
    const Ran codex = codexExec(folder, project, tmp);
    return codex.status == 0 && QString::fromUtf8(codex.out).split('\n').contains("OK");
}

// `text` with every secret in it replaced by its name, safe to print.
QByteArray masked(QByteArray text, const QList<Secret> &secrets)
{
    for (const Secret &secret : secrets)
        text.replace(secret.value, "<" + secret.name.toUtf8() + ">");
    return text;
}

// Every regular file below `root` (links not followed) that holds one of the secrets, as
// "path: name". With `since` valid only files changed from then on are read, for shared folders.
QStringList findIn(const QString &root, const QList<Secret> &secrets, const QDateTime &since,
                   const QStringList &skip, int &read)
{
    QStringList found;
    constexpr qint64 largest = 64ll << 20;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile() || info.size() > largest) continue;
        if (std::any_of(skip.begin(), skip.end(),
                        [&](const QString &s) { return path.startsWith(s + u'/'); }))
            continue;
        if (since.isValid() && info.lastModified() < since) continue;
        const QByteArray bytes = readFile(path);
        ++read;
        for (const Secret &secret : secrets) {
            if (bytes.contains(secret.value)) found << path + QStringLiteral(": ") + secret.name;
        }
    }
    return found;
}

} // namespace

class TestAudit : public QObject
{
    Q_OBJECT

    // Outside /tmp, which the Codex CLI warns about as a temporary folder.
    QTemporaryDir scratch{QDir::currentPath() + QStringLiteral("/audit-XXXXXX")};
    QString at(const QString &relative) const { return scratch.filePath(relative); }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        // Every folder the program may write to is the test's own.
        const std::map<const char *, QString> folders{
            {"HOME", at("home")},
            {"XDG_DATA_HOME", at("data")},
            {"XDG_CONFIG_HOME", at("config")},
            {"XDG_CACHE_HOME", at("cache")},
            {"XDG_STATE_HOME", at("state")},
            {"XDG_DATA_DIRS", at("dirs")},
            {"TMPDIR", at("tmp")},
        };
        for (const auto &[name, folder] : folders) {
            QVERIFY(QDir().mkpath(folder));
            qputenv(name, QFile::encodeName(folder));
        }
        QVERIFY(QDir().mkpath(at("project")) && QDir().mkpath(at("streams")));

        // The pinned Codex CLI at a tool location, a terminal that only notes the script it is
        // handed, and the built program as the profile's auth command.
        linkCodex(at("root"));
        Launcher::places() = {at("root"), at("home"), qEnvironmentVariable("LUMORA_BIN")};
        recordingTerminal(at("bin/terminal"), at("terminal.log"));
    }

    void noSecretLeftBehind()
    {
        const QDateTime began = QDateTime::currentDateTime().addSecs(-2);
        Relay relay; // started first: its own output is not this program's
        // A password of this run only, so that finding it means this flow wrote it.
        const QByteArray password =
            "pw-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        relay.patchAccount("demo", {{"password", QString::fromLatin1(password)}});

        Session s(relay.base());
        QString profile;
        QByteArray stored;
        Ran signedIn;
        Ran signedOut;
        QByteArray kept;      // the sign-in token kept in the Secret Service
        bool resumed = false; // a later start was signed in with it
        QString report;       // the line doctor's, as "复制诊断信息" copies it
        qsizetype doctorFrom = -1, doctorTo = -1; // its requests in the relay's log
        QString failure;                          // the first step that did not go as expected
        {
            Capture capture(at("streams"));
            // Shows in the captured files that the streams really went there.
            std::fputs("audit: stdout captured\n", stdout);
            std::fputs("audit: stderr captured\n", stderr);
            const auto settled = [&](int ms) {
                const bool done = QTest::qWaitFor([&] { return !s.busy(); }, ms);
                return done && !s.busy();
            };
            const auto expect = [&](bool ok, const QString &step) {
                if (!ok && failure.isEmpty())
                    failure = step + QStringLiteral(" (notice: ") + s.notice() + u')';
                return ok;
            };

            s.keep()->setOn(true);
            s.runSignIn({"demo", QString::fromLatin1(password)});
            if (expect(settled(15000) && s.isSigned(), "sign-in")) {
                profile = s.profile();
                std::string token;
                if (Kept::read(relay.base().toStdString(), token) == Store::Found::Token)
                    kept = QByteArray::fromStdString(token);
                expect(!kept.isEmpty(), "sign-in kept");
                {
                    // The next start, with its own session: signed in by the kept token.
                    Session later(relay.base());
                    later.keep()->resume();
                    resumed = QTest::qWaitFor([&] { return later.isSigned(); }, 15000);
                    expect(resumed, "start signed in with the kept sign-in");
                }
                s.launch().terminal();
                s.launch().answerFolder(QUrl::fromLocalFile(at("project")));
                expect(settled(60000) && !s.failed(), "Terminal launch");
                stored =
                    QByteArray::fromStdString(Store::lookup(profile.toStdString()).value_or(""));
                expect(!stored.isEmpty(), "launch token stored");
                signedIn = providerAuth(profile);
                // Codex itself in the prepared profile: it asks the built program for the token
                // and answers through the relay.
                expect(answered(Launcher::folder(profile), at("project"), at("tmp")),
                       "codex exec in the profile");

                s.launch().runLineTest();
                expect(settled(30000) && !s.failed() && s.notice() == Texts::Session::linePassed,
                       "line test");

                // The line doctor runs every step, provider-auth answering with the stored token.
                doctorFrom = relay.log().size();
                Doctor doctor(s, true);
                QSignalSpy ended(&doctor, &Doctor::finished);
                doctor.run();
                expect(ended.wait(120000) && doctor.failedAt() < 0 &&
                           doctor.steps().last().line.endsWith(
                               QStringLiteral("lumora --provider-auth 应答正常。")),
                       "line doctor");
                report = doctor.report();
                doctorTo = relay.log().size();

                s.confirmLogout();
                s.answerLogout(0);
                expect(QTest::qWaitFor([&] { return !s.isSigned(); }, 15000) &&
                           s.notice() == Texts::Session::signedOut,
                       "sign-out");
                signedOut = providerAuth(profile);
            }
            capture.end();
        }
        const QByteArray out = readFile(at("streams/stdout"));
        const QByteArray err = readFile(at("streams/stderr"));

        // The secrets, as the relay saw them: the sign-in token from the Authorization header of
        // the account requests, the line test's launch token from the Responses request.
        QSet<QByteArray> bearers;
        // Codex's with the stored token, the line test's and the doctor's with their own.
        QSet<QByteArray> streamed;
        QByteArray doctored; // the doctor's probe token
        const QJsonArray log = relay.log();
        for (qsizetype i = 0; i < log.size(); ++i) {
            const QJsonObject request = log.at(i).toObject();
            if (request["path"].toString() == "/v1/responses") {
                const QByteArray token = request["launchToken"].toString().toUtf8();
                streamed.insert(token);
                if (i >= doctorFrom && i < doctorTo) doctored = token;
                continue;
            }
            const QString header = request["headers"].toObject()["authorization"].toString();
            if (header.startsWith("Bearer ")) bearers.insert(header.mid(7).toUtf8());
        }
        QByteArray probed;
        for (const QByteArray &token : std::as_const(streamed)) {
            if (token != stored && token != doctored) probed = token;
        }
        QList<Secret> secrets{{"password", password},
                              {"launch token", stored},
                              {"line-test token", probed},
                              {"doctor's probe token", doctored}};
        if (bearers.size() == 1) secrets.prepend({"sign-in token", *bearers.begin()});
        if (!kept.isEmpty() && !bearers.contains(kept)) secrets.prepend({"kept sign-in", kept});

        // What the flow printed, with the secrets masked, so that its messages are not lost.
        std::fwrite(masked(out, secrets).constData(), 1, size_t(masked(out, secrets).size()),
                    stdout);
        std::fwrite(masked(err, secrets).constData(), 1, size_t(masked(err, secrets).size()),
                    stderr);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(out.contains("audit: stdout captured") && err.contains("audit: stderr captured"));
        QCOMPARE(bearers.size(), 1);
        // What was kept is the sign-in token itself, and the sign-out took it away.
        QVERIFY(resumed);
        QCOMPARE(kept, *bearers.begin());
        std::string left;
        QCOMPARE(Kept::read(relay.base().toStdString(), left), Store::Found::Nothing);
        for (const Secret &secret : secrets)
            QVERIFY2(secret.value.size() >= 16 || secret.name == "password",
                     qPrintable(secret.name + QStringLiteral(" is too short to search for")));
        QCOMPARE(streamed, (QSet<QByteArray>{stored, probed, doctored}));

        // The doctor's report holds none of them.
        QVERIFY(report.contains(QStringLiteral("7. Codex：通过")));
        for (const Secret &secret : secrets)
            QVERIFY2(!report.toUtf8().contains(secret.value),
                     qPrintable(secret.name + " in the doctor's report"));

        // Provider-auth mode prints exactly the stored launch token, and after the sign-out
        // nothing on stdout and only the line saying there is no launch token.
        QCOMPARE(signedIn.status, 0);
        QVERIFY(signedIn.out == stored);
        QVERIFY(signedIn.err.isEmpty());
        QCOMPARE(signedOut.status, 1);
        QVERIFY(signedOut.out.isEmpty());
        QCOMPARE(signedOut.err,
                 QByteArray("Lumora：此账号没有启动凭证，请在 Lumora 中重新启动 Codex。\n"));
        QVERIFY(!Store::lookup(profile.toStdString()).has_value());

        // Nothing on this process's streams.
        for (const Secret &secret : secrets) {
            QVERIFY2(!out.contains(secret.value), qPrintable(secret.name + " on stdout"));
            QVERIFY2(!err.contains(secret.value), qPrintable(secret.name + " on stderr"));
        }

        // Nothing in a file: the test's own folders wholly, and whatever changed during the flow
        // in the shared ones (the working folder, the runtime folder, /tmp).
        int read = 0;
        const QStringList own{at("streams")};
        QStringList found = findIn(scratch.path(), secrets, {}, own, read);
        QVERIFY2(QFileInfo::exists(Launcher::folder(profile) + "/config.toml"),
                 "the launch prepared no profile");
        // The launch's folder went to the recent ones: the preferences are among the files read.
        QVERIFY2(readFile(at("config/Lumora/preferences.json")).contains("recentFolders"),
                 "the launch kept no recent folder");
        for (const QString &shared : {QDir::currentPath(), qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                      QStringLiteral("/tmp")}) {
            if (!shared.isEmpty() && QFileInfo(shared).isDir())
                found += findIn(shared, secrets, began, {scratch.path()}, read);
        }
        qInfo("audit: %d files read", read);
        // The search itself finds what it looks for.
        writeFile(at("tmp/canary"), "before " + stored + " after");
        int again = 0;
        QCOMPARE(findIn(at("tmp"), secrets, {}, {}, again),
                 QStringList{at("tmp/canary") + QStringLiteral(": launch token")});
        QFile::remove(at("tmp/canary"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    void cleanupTestCase() { Launcher::places() = {}; }
};

QTEST_GUILESS_MAIN(TestAudit)
#include "test_audit.moc"
