// The Codex check runs the installed tool the way Codex itself would meet the profile: the
// configuration a launch would write (merged with the profile's own file when there is one) is
// written into a throwaway Codex home, and `codex features list` loads it there. That command
// reads the whole configuration and opens no connection, so a version that cannot read it fails
// without anything being sent. Command auth is proved by its absence: with the auth table's
// `command` taken out, a version that knows command auth refuses the file (Codex 0.118.0 and
// newer), an older one ignores the table and loads it.
#include "launcher/Checkup.h"

#include "launcher/Config.h"
#include "launcher/Discovery.h"
#include "launcher/Files.h"
#include "launcher/Texts.h"
#include "service/Issue.h"

#include <QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace Launcher {

namespace {

using Reach::Finding;
using Reach::Mark;

struct Throwaway
{
    QString path;
    ~Throwaway()
    {
        if (!path.isEmpty()) QDir(path).removeRecursively();
    }
};

struct Ran
{
    bool started = false;
    bool finished = false; // within the limit
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs `program` as the leader of a process group of its own, so that what it starts (the npm
// wrapper of Codex runs the native binary as its child) ends with it when the limit is passed.
QCoro::Task<Ran> run(QString program, QStringList args, QProcessEnvironment environment,
                     QString directory, std::chrono::milliseconds limit)
{
    QProcess child;
    child.setProgram(program);
    child.setArguments(args);
    child.setProcessEnvironment(environment);
    if (!directory.isEmpty()) child.setWorkingDirectory(directory);
    child.setStandardInputFile(QProcess::nullDevice());
    child.setChildProcessModifier([] { ::setpgid(0, 0); });
    Ran ran;
    ran.started = co_await qCoro(child).start(QIODevice::ReadOnly, limit);
    if (!ran.started) co_return ran;
    const qint64 leader = child.processId();
    ran.finished = co_await qCoro(child).waitForFinished(limit);
    if (leader > 0) ::kill(pid_t(-leader), SIGKILL);
    if (!ran.finished) co_await qCoro(child).waitForFinished(std::chrono::seconds(5));
    ran.out = child.readAllStandardOutput();
    ran.err = child.readAllStandardError();
    ran.code = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    co_return ran;
}

// The environment of a Codex child: its home, a fixed PATH and nothing else of ours.
QProcessEnvironment codexEnvironment(const QString &home)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("CODEX_HOME"), home);
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    return environment;
}

// The line of Codex's error output that says why, without its warnings and backtrace.
QString why(const QByteArray &err)
{
    QStringList lines;
    for (const QByteArray &raw : err.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QStringLiteral("WARNING"))) continue;
        if (line.startsWith(QStringLiteral("Stack backtrace"))) break;
        lines.append(line);
    }
    return lines.join(u' ').left(300);
}

QString seconds(std::chrono::milliseconds limit)
{
    return QString::number(std::max<qint64>(1, limit.count() / 1000));
}

} // namespace

QString versionIn(const QByteArray &output)
{
    static const QRegularExpression number(
        QStringLiteral("\\b(\\d+\\.\\d+\\.\\d+[0-9A-Za-z.+-]*)"));
    const QString first = QString::fromUtf8(output.left(output.indexOf('\n')));
    const QRegularExpressionMatch match = number.match(first);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString withoutKey(const QString &config, const QString &table, const QString &key)
{
    static const QRegularExpression header(QStringLiteral("^\\s*\\["));
    const QRegularExpression assignment(QStringLiteral("^\\s*") + QRegularExpression::escape(key) +
                                        QStringLiteral("\\s*="));
    QStringList kept;
    QString current; // the table the line is in; empty at the top level
    for (const QString &line : config.split(u'\n')) {
        if (header.match(line).hasMatch())
            current = line.trimmed();
        else if (current == table && assignment.match(line).hasMatch())
            continue;
        kept.append(line);
    }
    return kept.join(u'\n');
}

QCoro::Task<Finding> checkCodex(CodexAccount account, std::chrono::milliseconds limit)
{
    Finding finding;
    QStringList &details = finding.details;
    const auto app = application();
    const auto cli = cliPath();
    details.append(Texts::Launcher::desktopLabel +
                   (app ? app->program : Texts::Launcher::notFound));
    details.append(Texts::Launcher::cliLabel + (cli ? *cli : Texts::Launcher::notFound));
    if (!app && !cli) {
        finding.mark = Mark::Failed;
        finding.line = Texts::Launcher::codexMissing;
        co_return finding;
    }

    QString summary;
    if (cli) {
        const QString home =
            QDir::tempPath() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        Files::makePath(home);
        const Throwaway cleanup{home};

        const QStringList asked{QStringLiteral("--version")};
        const Ran version = co_await run(*cli, asked, codexEnvironment(home), home, limit);
        if (!version.started || !version.finished || version.code != 0 ||
            versionIn(version.out).isEmpty()) {
            finding.mark = Mark::Failed;
            finding.line = version.started && !version.finished
                               ? Texts::Launcher::versionSilent.arg(seconds(limit))
                               : Texts::Launcher::versionUnreadable;
            if (!version.err.isEmpty()) details.append(why(version.err));
            co_return finding;
        }
        const QString number = versionIn(version.out);
        details.append(Texts::Launcher::versionLabel + number);

        // The configuration a launch would write now, from the profile's own file when it has one.
        const QString own = folderPath(account.profile);
        const QString old = own.isEmpty() ? QString() : own + QStringLiteral("/config.toml");
        if (!old.isEmpty() && QFileInfo(old).isFile())
            QFile::copy(old, home + QStringLiteral("/config.toml"));
        try {
            co_await prepare(account.base, account.profile, account.models, account.accountName,
                             home, self());
        } catch (const Issue &issue) {
            finding.mark = Mark::Failed;
            finding.line = Texts::Launcher::configUnmade.arg(issue.text);
            co_return finding;
        }
        const QString path = home + QStringLiteral("/config.toml");
        QFile file(path);
        QString config;
        if (file.open(QIODevice::ReadOnly)) config = QString::fromUtf8(file.readAll());
        file.close();

        // First without the catalog, which older versions read differently: the provider block
        // and its command auth alone, then without the auth's command, then the whole file.
        const QStringList list{QStringLiteral("features"), QStringLiteral("list")};
        const auto loads = [&](const QString &text) -> QCoro::Task<Ran> {
            Files::replace(path, text.toUtf8(), Texts::Launcher::checkupConfigFile);
            co_return co_await run(*cli, list, codexEnvironment(home), home, limit);
        };
        const auto refused = [&](const Ran &ran, const QString &line) {
            finding.mark = Mark::Failed;
            finding.line =
                ran.finished ? line : Texts::Launcher::configSlow.arg(number, seconds(limit));
            if (const QString said = why(ran.err); !said.isEmpty()) details.append(said);
        };
        const QString provider =
            withoutKey(config, QString(), QStringLiteral("model_catalog_json"));
        const QString cannot = Texts::Launcher::configRefused.arg(number);
        const Ran plain = co_await loads(provider);
        if (!plain.finished || plain.code != 0) {
            refused(plain, cannot);
            co_return finding;
        }
        const Ran bare = co_await loads(withoutKey(
            provider, QStringLiteral("[model_providers.ferrow.auth]"), QStringLiteral("command")));
        if (bare.finished && bare.code == 0) {
            finding.mark = Mark::Failed;
            finding.line = Texts::Launcher::noCommandAuth.arg(number);
            co_return finding;
        }
        const Ran whole = co_await loads(config);
        if (!whole.finished || whole.code != 0) {
            refused(whole, Texts::Launcher::catalogRefused.arg(number));
            co_return finding;
        }
        details.append(Texts::Launcher::configReadable);
        summary = Texts::Launcher::codexReady.arg(number);
    } else {
        summary = Texts::Launcher::desktopOnly;
    }

    // provider-auth prints the launch token: it is read only to see that one came, and dropped.
    const QString program = self();
    const QStringList question{QStringLiteral("--provider-auth"), account.profile};
    const Ran auth =
        co_await run(program, question, QProcessEnvironment::systemEnvironment(), QString(), limit);
    const bool answered = auth.finished && auth.code == 0 && !auth.out.trimmed().isEmpty();
    if (answered) {
        details.append(Texts::Launcher::authGiven);
        finding.line = summary + Texts::Launcher::authAnswers;
    } else if (auth.started && !auth.finished) {
        finding.mark = Mark::Failed;
        finding.line = Texts::Launcher::authSilent.arg(seconds(limit));
        co_return finding;
    } else if (!auth.started) {
        finding.mark = Mark::Failed;
        finding.line = Texts::Launcher::authUnrunnable;
        co_return finding;
    } else if (account.launched) {
        finding.mark = Mark::Failed;
        finding.line = Texts::Launcher::authNoToken;
        co_return finding;
    } else {
        details.append(Texts::Launcher::authNone);
        finding.line = summary + Texts::Launcher::authLater;
    }
    if (!cli) finding.mark = Mark::Noted;
    co_return finding;
}

} // namespace Launcher
