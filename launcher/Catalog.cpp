// The template listing runs the installed Codex tool as a child process awaited on the event
// loop, so the window keeps drawing while it works; a tool that hangs costs at most the limit,
// and one that floods its output at most the cap.
#include "launcher/Catalog.h"

#include "launcher/Discovery.h"
#include "launcher/Files.h"
#include "launcher/Texts.h"
#include "service/Issue.h"

#include <QCoroProcess>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QUuid>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace Launcher {

QJsonObject fallback()
{
    return QJsonObject{
        {QStringLiteral("base_instructions"), QStringLiteral("You are Codex, a coding assistant.")},
        {QStringLiteral("shell_type"), QStringLiteral("unified_exec")},
        {QStringLiteral("truncation_policy"),
         QJsonObject{{QStringLiteral("mode"), QStringLiteral("tokens")},
                     {QStringLiteral("limit"), 10000}}},
        {QStringLiteral("support_verbosity"), false},
        {QStringLiteral("supported_reasoning_levels"), QJsonArray()},
        {QStringLiteral("experimental_supported_tools"), QJsonArray()},
    };
}

namespace {

// Removes the throwaway Codex home however the listing ends; a failure to remove is ignored.
struct Throwaway
{
    QString path;
    ~Throwaway() { QDir(path).removeRecursively(); }
};

// The listing's processes: the tool leads a process group of its own, so that whatever it
// starts (the npm wrapper of Codex runs the native binary as its child) ends with it. The group
// is killed however the listing ends; the leader's id stays reserved while any member lives, so
// the signal reaches only what is left of the listing.
struct Group
{
    qint64 leader = 0;
    void end() const
    {
        if (leader > 0) ::kill(pid_t(-leader), SIGKILL);
    }
    ~Group() { end(); }
};

} // namespace

QCoro::Task<std::optional<QList<Json>>> templates(std::chrono::milliseconds limit)
{
    const auto tool = cliPath();
    if (!tool) co_return std::nullopt;

    const QString home =
        QDir::tempPath() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    Files::makePath(home);
    const Throwaway cleanup{home};

    QProcess child;
    child.setProgram(*tool);
    child.setArguments(
        {QStringLiteral("debug"), QStringLiteral("models"), QStringLiteral("--bundled")});
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("CODEX_HOME"), home);
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(home);
    // The listing reads nothing; a background child must not take the terminal's input.
    child.setStandardInputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.setChildProcessModifier([] { ::setpgid(0, 0); });

    // The output is taken as it comes, so that what the program holds is what it keeps; a tool
    // that prints past the cap is stopped there.
    Group group;
    QByteArray output;
    bool flooded = false;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &child, [&] {
        const QByteArray chunk = child.readAllStandardOutput();
        if (flooded) return;
        if (output.size() + chunk.size() > listingCap) {
            flooded = true;
            output = QByteArray();
            // Output may come before the start is reported; the tool's id is known already.
            if (const qint64 pid = child.processId()) group.leader = pid;
            group.end();
            return;
        }
        output += chunk;
    });

    const QDeadlineTimer deadline(limit);
    if (!co_await qCoro(child).start(QIODevice::ReadOnly, limit)) throw Issue{child.errorString()};
    group.leader = child.processId();
    const auto left = std::max(
        std::chrono::milliseconds(1),
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
    if (!co_await qCoro(child).waitForFinished(left)) {
        group.end();
        co_await qCoro(child).waitForFinished(std::chrono::seconds(5));
        co_return std::nullopt;
    }
    if (flooded) co_return std::nullopt;
    output += child.readAllStandardOutput();
    if (output.size() > listingCap) co_return std::nullopt;
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) co_return std::nullopt;

    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(output, &error);
    if (error.error != QJsonParseError::NoError) throw Issue{error.errorString()};
    if (!parsed.isObject()) co_return std::nullopt;
    co_return Json(parsed.object()).rows(QStringLiteral("models"));
}

QJsonObject entry(qsizetype position, const Json &record, const QList<Json> &templates)
{
    QJsonObject made = fallback();
    const QString wanted = record.s(QStringLiteral("capabilityModel"));
    for (const Json &candidate : templates) {
        if (candidate.s(QStringLiteral("slug")) == wanted) {
            made = candidate.object();
            break;
        }
    }
    made.insert(QStringLiteral("slug"), record.s(QStringLiteral("model")));
    made.insert(QStringLiteral("display_name"), record.s(QStringLiteral("displayName")) +
                                                    QStringLiteral(" \u00B7 ") +
                                                    record.s(QStringLiteral("level")));
    made.insert(QStringLiteral("description"),
                position == 0 ? Texts::Launcher::catalogDefault : QStringLiteral("Lumora"));
    made.insert(QStringLiteral("visibility"), QStringLiteral("list"));
    made.insert(QStringLiteral("supported_in_api"), true);
    made.insert(QStringLiteral("priority"), qint64(position) + 1);
    made.remove(QStringLiteral("upgrade"));
    made.remove(QStringLiteral("availability_nux"));
    made.insert(QStringLiteral("service_tiers"), QJsonArray());
    made.insert(QStringLiteral("additional_speed_tiers"), QJsonArray());
    made.insert(QStringLiteral("use_responses_lite"), false);
    return made;
}

} // namespace Launcher
