// The Codex launcher against real parts: configurations read back with a real TOML parser, the
// pinned Codex CLI listing its templates and reading the prepared profile, the terminal script
// run by zsh, and desktop mode through a desktop entry whose program is a recorder.
#include "launcher/Catalog.h"
#include "launcher/Config.h"
#include "launcher/Discovery.h"
#include "launcher/Launch.h"
#include "launcher/Launcher.h"
#include "launcher/Texts.h"
#include "service/Issue.h"
#include "session/Session.h"
#include "session/Texts.h"
#include "tests/support/Codex.h"
#include "tests/support/Files.h"
#include "tests/support/Processes.h"
#include "tests/support/Relay.h"

#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <toml++/toml.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Runs `task` to its end on a nested event loop; an Issue it throws lands in `issue`.
template <typename T> std::optional<T> run(QCoro::Task<T> task, QString &issue)
{
    std::optional<T> result;
    bool done = false;
    QEventLoop loop;
    auto body = [&]() -> QCoro::Task<> {
        try {
            result = co_await std::move(task);
        } catch (const Issue &failure) {
            issue = failure.text.isEmpty() ? QStringLiteral("(empty)") : failure.text;
        }
        done = true;
        loop.quit();
    };
    auto running = body();
    if (!done) loop.exec();
    return result;
}

QString run(QCoro::Task<> task)
{
    QString issue;
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    run(wrapped(std::move(task)), issue);
    return issue;
}

// The NUL-separated fields a recorder script wrote, once it has written them.
QStringList record(const QString &path)
{
    QStringList fields = QString::fromUtf8(readFile(path)).split(QChar(0));
    if (!fields.isEmpty() && fields.last().isEmpty()) fields.removeLast();
    return fields;
}

QList<Json> modelList(const QJsonArray &array)
{
    QList<Json> out;
    for (const auto &value : array)
        out += Json(value.toObject());
    return out;
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A stand-in for the tool that runs the real Codex quietly (no plugins, no analytics) in a
// private network namespace with only loopback, or offline where no namespace can be made.
QByteArray netless(const QString &real)
{
    return "#!/bin/sh\n"
           "tool='" +
           QFile::encodeName(real) +
           "'\n"
           "quiet='--disable plugins -c analytics.enabled=false'\n"
           "if unshare -rn true 2>/dev/null; then\n"
           "  exec unshare -rn sh -c 'ip link set lo up 2>/dev/null; exec \"$@\"' sh \"$tool\" "
           "$quiet \"$@\"\n"
           "fi\n"
           "exec \"$tool\" $quiet \"$@\"\n";
}

// The launch tokens that the relay's /v1/responses requests carried, oldest first.
QStringList answered(Relay &relay)
{
    QStringList tokens;
    for (const QJsonObject &request : relay.requests("/v1/responses"))
        tokens += request["launchToken"].toString();
    return tokens;
}

const Launcher::ProfileConfig plain{
    QStringLiteral("m1"),
    QStringLiteral("/p/ferrow-models.json"),
    QStringLiteral("acct"),
    QStringLiteral("http://127.0.0.1:8787"),
    QStringLiteral("/usr/bin/lumora"),
    QStringLiteral("0123456789abcdef01234567"),
};

// Reads `text` as TOML and checks every value this program owns against `own`.
void checkOwned(const QString &text, const Launcher::ProfileConfig &own)
{
    toml::table table;
    try {
        table = toml::parse(utf8(text));
    } catch (const toml::parse_error &error) {
        QFAIL(qPrintable(QStringLiteral("not TOML: %1\n%2").arg(error.what(), text)));
    }
    QCOMPARE(table["model_provider"].value<std::string>(), std::optional<std::string>("ferrow"));
    QCOMPARE(table["model"].value<std::string>(), utf8(own.model));
    QCOMPARE(table["model_catalog_json"].value<std::string>(), utf8(own.catalog));
    QCOMPARE(table["desktop"]["dock-icon-preference"].value<std::string>(),
             std::optional<std::string>("codex-system"));
    const auto provider = table["model_providers"]["ferrow"];
    const QString name = own.accountName.isEmpty() ? QStringLiteral("Lumora") : own.accountName;
    QCOMPARE(provider["name"].value<std::string>(), utf8(name));
    QCOMPARE(provider["base_url"].value<std::string>(), utf8(own.base + QStringLiteral("/v1")));
    QCOMPARE(provider["wire_api"].value<std::string>(), std::optional<std::string>("responses"));
    QCOMPARE(provider["requires_openai_auth"].value<bool>(), std::optional<bool>(false));
    QCOMPARE(provider["auth"]["command"].value<std::string>(), utf8(own.program));
    const toml::array *args = provider["auth"]["args"].as_array();
    QVERIFY(args);
    QCOMPARE(args->size(), size_t(2));
    QCOMPARE((*args)[0].value<std::string>(), std::optional<std::string>("--provider-auth"));
    QCOMPARE((*args)[1].value<std::string>(), utf8(own.profile));
}

// Every value of the TOML `text` but those the program owns (the top-level model_provider,
// model and model_catalog_json, the desktop table's dock key, the ferrow provider), as JSON; a
// desktop or model_providers table left empty is dropped, since the program always writes them.
QString userValues(const QString &text)
{
    toml::table table;
    try {
        table = toml::parse(utf8(text));
    } catch (const toml::parse_error &error) {
        return QStringLiteral("not TOML: ") + QString::fromUtf8(error.what());
    }
    for (const char *key : {"model_provider", "model", "model_catalog_json"})
        table.erase(key);
    if (toml::table *desktop = table["desktop"].as_table()) {
        desktop->erase("dock-icon-preference");
        if (desktop->empty()) table.erase("desktop");
    }
    if (toml::table *providers = table["model_providers"].as_table()) {
        providers->erase("ferrow");
        if (providers->empty()) table.erase("model_providers");
    }
    std::ostringstream out;
    out << toml::json_formatter(table);
    return QString::fromStdString(out.str());
}

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> scratch;
    QString at(const QString &relative) const { return scratch->filePath(relative); }

private slots:
    void init()
    {
        // Outside /tmp, which the Codex CLI warns about as a temporary folder.
        scratch = std::make_unique<QTemporaryDir>(QDir::currentPath() +
                                                  QStringLiteral("/scratch-XXXXXX"));
        QVERIFY(scratch->isValid());
        QVERIFY(QDir().mkpath(at("data")) && QDir().mkpath(at("dirs")) && QDir().mkpath(at("tmp")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(at("data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(at("dirs")));
        qputenv("TMPDIR", QFile::encodeName(at("tmp")));
        qunsetenv("TERMINAL");
        qunsetenv("CODEX_HOME");
        Launcher::places() = {at("root"), at("home"), QString()};
    }

    void quoted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::newRow("plain") << "abc"
                               << "'abc'";
        QTest::newRow("one quote") << "it's"
                                   << "'it'\\''s'";
        QTest::newRow("two quotes") << "a'b'c"
                                    << "'a'\\''b'\\''c'";
        QTest::newRow("empty") << ""
                               << "''";
        QTest::newRow("others literal") << "a \"$x\"\n"
                                        << "'a \"$x\"\n'";
    }
    void quoted()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QCOMPARE(Launcher::quoted(text), word);
    }

    void execWords_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("valid");
        QTest::newRow("field codes")
            << "/opt/codex/codex %U --x=%f" << QStringList{"/opt/codex/codex", "--x="} << true;
        QTest::newRow("quoted program")
            << "\"/opt/My App/codex\" --new" << QStringList{"/opt/My App/codex", "--new"} << true;
        QTest::newRow("escapes in quotes")
            << "codex \"a\\\"b\\$c\\\\d\\`e\"" << QStringList{"codex", "a\"b$c\\d`e"} << true;
        QTest::newRow("percent") << "codex 100%%" << QStringList{"codex", "100%"} << true;
        QTest::newRow("empty argument") << "codex \"\"" << QStringList{"codex", ""} << true;
        QTest::newRow("broken quote") << "\"codex --x" << QStringList{} << false;
    }
    void execWords()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, words);
        QFETCH(bool, valid);
        const auto parsed = Launcher::execWords(exec);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) QCOMPARE(*parsed, words);
    }

    void cliPath_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("locked"); // present without execute permission
        QTest::addColumn<QString>("expected");
        const QString app = "desk/resources/codex-cli/bin/codex";
        const QString local = "root/usr/local/bin/codex";
        const QString usr = "root/usr/bin/codex";
        const QString user = "home/.local/bin/codex";
        const QString npm = "home/.npm-global/bin/codex";
        QTest::newRow("none") << QStringList{} << QStringList{} << QString();
        QTest::newRow("inside the desktop app first")
            << QStringList{local, app, usr} << QStringList{} << app;
        QTest::newRow("local before the system's")
            << QStringList{usr, local, npm} << QStringList{} << local;
        QTest::newRow("the system's before the user's")
            << QStringList{user, usr} << QStringList{} << usr;
        QTest::newRow("~/.local before npm's own prefix")
            << QStringList{npm, user} << QStringList{} << user;
        QTest::newRow("npm last") << QStringList{npm} << QStringList{} << npm;
        QTest::newRow("not executable skipped")
            << QStringList{user} << QStringList{local, usr} << user;
    }
    void cliPath()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, locked);
        QFETCH(QString, expected);
        // A desktop entry whose program lies in "desk": the folder of candidate 1.
        QVERIFY(writeFile(at("desk/codex-desktop"), "#!/bin/sh\n", true));
        codexDesktopEntry(at("data/applications"), at("desk/codex-desktop"));
        QCOMPARE(Launcher::desktop(),
                 std::optional<QString>(QFileInfo(at("desk")).canonicalFilePath()));
        for (const QString &path : present)
            QVERIFY(writeFile(at(path), "#!/bin/sh\n", true));
        for (const QString &path : locked)
            QVERIFY(writeFile(at(path), "#!/bin/sh\n", false));
        const auto found = Launcher::cliPath();
        if (expected.isEmpty())
            QVERIFY(!found);
        else
            QCOMPARE(QFileInfo(found.value_or(QString())).canonicalFilePath(),
                     QFileInfo(at(expected)).canonicalFilePath());
    }

    void folder()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(at("fresh/share")));
        const QString path = Launcher::folder("0123456789abcdef01234567");
        QCOMPARE(path, at("fresh/share/Ferrow/Profiles/0123456789abcdef01234567"));
        for (const QString &made : QStringList{
                 "fresh", "fresh/share", "fresh/share/Ferrow", "fresh/share/Ferrow/Profiles",
                 "fresh/share/Ferrow/Profiles/0123456789abcdef01234567"})
            QCOMPARE(QFile::permissions(at(made)) & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                                QFile::ExeOwner | QFile::ReadUser |
                                                                QFile::WriteUser | QFile::ExeUser);
        // An existing folder is reused and keeps its permissions.
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadGroup |
                                                QFile::ExeGroup));
        QCOMPARE(Launcher::folder("0123456789abcdef01234567"), path);
        QVERIFY(QFile::permissions(path) & QFile::ReadGroup);
        // Where the data folder cannot be made, the system's reason comes back.
        QVERIFY(writeFile(at("blocked"), ""));
        qputenv("XDG_DATA_HOME", QFile::encodeName(at("blocked/share")));
        QString issue;
        try {
            Launcher::folder("0123456789abcdef01234567");
        } catch (const Issue &failure) {
            issue = failure.text;
        }
        QVERIFY(!issue.isEmpty());
    }

    // A relative XDG_DATA_HOME (or entry of XDG_DATA_DIRS) is no place, as the XDG rules say:
    // the profile and the desktop entry are looked for in ~/.local/share instead, never below
    // the working folder.
    void relativeDataHome()
    {
        const QByteArray home = qgetenv("HOME");
        const QString working = QDir::currentPath();
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", home);
            QDir::setCurrent(working);
        });
        QVERIFY(QDir().mkpath(at("cwd")) && QDir::setCurrent(at("cwd")));
        qputenv("HOME", QFile::encodeName(at("home")));
        qputenv("XDG_DATA_HOME", "relative/share");
        qputenv("XDG_DATA_DIRS", "relative/dirs:" + QFile::encodeName(at("dirs")));
        for (const char *dir : {"cwd/relative/share", "cwd/relative/dirs"})
            codexDesktopEntry(at(dir) + "/applications", at("wrong/codex"));
        codexDesktopEntry(at("home/.local/share/applications"), at("right/codex"));
        QVERIFY(writeFile(at("wrong/codex"), "#!/bin/sh\n", true));
        QVERIFY(writeFile(at("right/codex"), "#!/bin/sh\n", true));

        QCOMPARE(Launcher::application().value_or(Launcher::Application{}).program,
                 at("right/codex"));
        const QString id = "0123456789abcdef01234567";
        QCOMPARE(Launcher::folder(id), at("home/.local/share/Ferrow/Profiles/") + id);
        QVERIFY(!QFileInfo::exists(at("cwd/relative/share/Ferrow")));
    }

    // The profile's files are the user's only, whatever the umask and whatever mode an earlier
    // file had; the folder is the user's only too.
    void profileFilesPrivate()
    {
        const mode_t mask = ::umask(0);
        const auto restore = qScopeGuard([mask] { ::umask(mask); });
        const QString id = "0123456789abcdef01234567";
        const QString dir = Launcher::folder(id);
        QVERIFY(writeFile(dir + "/config.toml", "k = 1\n", false));
        QVERIFY(QFile::setPermissions(dir + "/config.toml",
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                          QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther));
        const QJsonArray models{QJsonObject{{"model", "m1"}}};
        QCOMPARE(run(Launcher::prepare("http://127.0.0.1:1", id, modelList(models), "acct", dir,
                                       "/usr/bin/lumora")),
                 QString());
        struct stat info;
        QVERIFY(::stat(QFile::encodeName(dir).constData(), &info) == 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        for (const char *name : {"config.toml", "ferrow-models.json"}) {
            QVERIFY(::stat(QFile::encodeName(dir + "/" + name).constData(), &info) == 0);
            QCOMPARE(info.st_mode & 07777, mode_t(0600));
        }
        QVERIFY(readFile(dir + "/config.toml").contains("k = 1"));
    }

    // A project folder whose name is not UTF-8 reaches the program with U+FFFD for the bytes it
    // lost; the launch refuses it and writes and opens nothing. A name that really holds U+FFFD
    // is a folder like any other.
    void projectNotUtf8()
    {
        QVERIFY(writeFile(at("home/.npm-global/bin/codex"), "#!/bin/sh\n", true));
        QVERIFY(writeFile(at("bin/term"),
                          "#!/bin/sh\ntouch '" + QFile::encodeName(at("opened")) + "'\n", true));
        qputenv("TERMINAL", QFile::encodeName(at("bin/term")));
        QVERIFY(QDir().mkpath(at("profile")));
        const QByteArray native = QFile::encodeName(scratch->path()) + "/caf\xe9";
        QVERIFY(::mkdir(native.constData(), 0700) == 0);
        // Qt names it with U+FFFD too, so it could not remove it with the scratch folder.
        const auto remove = qScopeGuard([&native] { ::rmdir(native.constData()); });
        const QString project = QFile::decodeName(native);
        QVERIFY(project.contains(QChar::ReplacementCharacter));

        QCOMPARE(run(Launcher::launch(at("profile"), project)), Texts::Launcher::folderNotUtf8);
        QVERIFY(!QFileInfo::exists(at("profile/Open.command")));

        const QString real = at("caf\uFFFD");
        QVERIFY(QDir().mkpath(real));
        QCOMPARE(run(Launcher::launch(at("profile"), real)), QString());
        QVERIFY(readFile(at("profile/Open.command")).contains(QFile::encodeName(real)));
        QTRY_VERIFY(QFileInfo::exists(at("opened")));
    }

    void merge_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("old");
        QTest::addColumn<QString>("middle");
        const QString dock = "[desktop]\ndock-icon-preference = \"codex-system\"";
        QTest::newRow("no old file") << "acct" << std::optional<QString>() << dock;
        QTest::newRow("empty name") << "" << std::optional<QString>() << dock;
        QTest::newRow("quotes and backslashes") << "a\"b\\c" << std::optional<QString>() << dock;
        QTest::newRow("model at top level and in a table")
            << "acct"
            << std::optional<QString>(
                   "model = \"old\"\nmodel_provider=\"x\"\n  model_catalog_json = "
                   "\"/x\"\napproval_policy = \"never\"\nmodels = 1\n[profiles.fast]\n"
                   "model = \"gpt\"\n")
            << "approval_policy = \"never\"\nmodels = 1\n[profiles.fast]\nmodel = \"gpt\"\n\n" +
                   dock;
        QTest::newRow("quoted dock key")
            << "acct"
            << std::optional<QString>("[desktop]\n\"dock-icon-preference\" = \"x\"\nk = 1\n")
            << dock + "\nk = 1";
        QTest::newRow("two desktop headers")
            << "acct"
            << std::optional<QString>("[desktop]\nk = 1\n[other]\nx = 2\n[desktop]  # again\n"
                                      "'dock-icon-preference'='z'\nj = 3\n")
            << dock + "\nk = 1\n[other]\nx = 2\n[desktop]  # again\nj = 3";
        QTest::newRow("old ferrow provider")
            << "acct"
            << std::optional<QString>(
                   "[model_providers.ferrow]\n# mine\nname = \"old\"\nextra = 1\n"
                   "[model_providers.ferrow.auth]\ncommand = \"/old\"\n[tui]\nx = 1\n")
            << "[tui]\nx = 1\n\n" + dock;
        QTest::newRow("other providers kept")
            << "acct"
            << std::optional<QString>(
                   "[model_providers.other]\nname = \"o\"\nbase_url = \"http://o\"\n"
                   "[model_providers.ferrow.extra]\nk = 1\n")
            << "[model_providers.other]\nname = \"o\"\nbase_url = \"http://o\"\n"
               "[model_providers.ferrow.extra]\nk = 1\n\n" +
                   dock;
        QTest::newRow("trailing blank lines")
            << "acct" << std::optional<QString>("[desktop]\nk = 1\n\n\n  \n\n") << dock + "\nk = 1";
        QTest::newRow("crlf") << "acct" << std::optional<QString>("a = 1\r\n[desktop]\r\nk = 2\r\n")
                              << "a = 1\n\n" + dock + "\n\nk = 2";
        // Not TOML: read line by line, and what the program adds is never taken into it.
        QTest::newRow("unclosed multi-line string")
            << "acct" << std::optional<QString>("c = \"\"\"\nmodel = 1\n[desktop]\nk = 1\n")
            << "c = \"\"\"\n" + dock + "\nk = 1";
        // An array that never closes is its first line alone; the multi-line string after it is
        // one value, whose header line is no table, before and after the owned line is dropped.
        QTest::newRow("unclosed array before a multi-line string")
            << "acct"
            << std::optional<QString>("model = [1\nnotes = \"\"\"\n[desktop]\nk = 1\n\"\"\"\n")
            << "notes = \"\"\"\n[desktop]\nk = 1\n\"\"\"\n\n" + dock;
        // The owned line's string hides where the array ends; once that line is dropped, the array
        // takes in the [t] header, and the model key below it stands at the top level.
        QTest::newRow("unclosed array whose end an owned line hides")
            << "acct"
            << std::optional<QString>("k = [\nmodel = \"\"\"\n[t]\n]\n\"\"\" [\nmodel = 1\n")
            << "k = [\n[t]\n]\n\"\"\" [\n\n" + dock;
    }
    void merge()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, old);
        QFETCH(QString, middle);
        Launcher::ProfileConfig own = plain;
        own.accountName = name;
        const QString written = Launcher::config(own, old);
        const QString shown = name.isEmpty()
                                  ? QStringLiteral("Lumora")
                                  : QString(name).replace("\\", "\\\\").replace("\"", "\\\"");
        QCOMPARE(written, "model_provider = \"ferrow\"\n"
                          "model = \"m1\"\n"
                          "model_catalog_json = \"/p/ferrow-models.json\"\n" +
                              middle +
                              "\n[model_providers.ferrow]\n"
                              "name = \"" +
                              shown +
                              "\"\n"
                              "base_url = \"http://127.0.0.1:8787/v1\"\n"
                              "wire_api = \"responses\"\n"
                              "requires_openai_auth = false\n"
                              "[model_providers.ferrow.auth]\n"
                              "command = \"/usr/bin/lumora\"\n"
                              "args = [\"--provider-auth\", \"0123456789abcdef01234567\"]\n");
        // A valid old file stays valid (two [desktop] headers, an unclosed string were never
        // valid TOML).
        const QByteArray tag = QTest::currentDataTag();
        if (!tag.startsWith("two desktop") && !tag.startsWith("unclosed")) checkOwned(written, own);
        QCOMPARE(Launcher::config(own, written), written);
    }

    // Valid files that the line merge alone would break still come out valid, with the user's
    // own values kept.
    void mergeKeepsValidFilesValid_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("key");   // a key of the old file, dotted
        QTest::addColumn<QString>("value"); // its value, which must survive
        QTest::newRow("header inside a multi-line string")
            << "notes = \"\"\"\n[model_providers.ferrow]\nx\n\"\"\"\n"
            << "notes"
            << "[model_providers.ferrow]\nx\n";
        QTest::newRow("provider as dotted keys")
            << "model_providers.ferrow.name = \"old\"\nmodel_providers.other.name = \"o\"\n"
            << "model_providers.other.name"
            << "o";
        QTest::newRow("quoted model key") << "\"model\" = \"old\"\nk = \"v\"\n"
                                          << "k"
                                          << "v";
        QTest::newRow("inline desktop table") << "desktop = { theme = \"dark\" }\n"
                                              << "desktop.theme"
                                              << "dark";
    }
    void mergeKeepsValidFilesValid()
    {
        QFETCH(QString, old);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QString written = Launcher::config(plain, old);
        checkOwned(written, plain);
        const toml::table table = toml::parse(utf8(written));
        QCOMPARE(table.at_path(utf8(key)).value<std::string>(),
                 std::optional<std::string>(utf8(value)));
        QCOMPARE(Launcher::config(plain, written), written);
    }

    // Multi-line values are kept whole and untouched, whatever lines they hold: every value of
    // the old file that the program does not own reads back the same, after one merge and after
    // a second one over the first's result, and the merge keeps the file's comments (it did not
    // have to fall back to the normalised form).
    void mergeKeepsEveryValue_data()
    {
        QTest::addColumn<QString>("old");
        QTest::newRow("basic string holding a desktop header")
            << "# mine\nnotes = \"\"\"\n[desktop]\nk = 1\n\"\"\"\n[desktop]\ntheme = \"dark\"\n";
        QTest::newRow("literal string holding a desktop header, no desktop table")
            << "# mine\nnotes = '''\n  [desktop]  # not a table\n'''\nk = 1\n";
        QTest::newRow("literal string holding the model key")
            << "# mine\nnotes = '''\nmodel = 'x'\nmodel_provider = 'y'\n'''\napproval = "
               "\"never\"\n";
        QTest::newRow("basic string holding the model key and a ferrow header")
            << "# mine\nnotes = \"\"\"\nmodel = \"x\"\n[model_providers.ferrow]\nname = "
               "\"n\"\n\"\"\"\n";
        QTest::newRow("crlf inside strings")
            << "# mine\r\na = 1\r\nnotes = \"\"\"one\r\ntwo\r\n\"\"\"\r\nraw = '''x\r\n\r\ny'''\r\n"
               "[desktop]\r\nk = \"v\"\r\n";
        QTest::newRow("escaped quotes do not close a string")
            << "# mine\ns = \"\"\"a \\\"\"\" b \\\\\"\n[desktop]\n\"\"\"\nt = 'c:\\'\n";
        QTest::newRow("closing run of five quotes")
            << "# mine\ns = \"\"\"x\n\"\"\"\"\"\nmodel = \"old\"\nu = '''y\n'''''\nk = 2\n";
        QTest::newRow("array over several lines")
            << "# mine\nm = [\n  [1, 2],  # [desktop]\n  "
               "\"\"\"\n[desktop]\n\"\"\",\n]\n[desktop]\nk = 1\n";
        QTest::newRow("line separators inside a string and a comment")
            << QString("# mine\u2028model = 1\ns = \"a\u2028[desktop]\u2029b\u0085c\"\n");
    }
    void mergeKeepsEveryValue()
    {
        QFETCH(QString, old);
        QVERIFY2(!userValues(old).startsWith("not TOML"), qPrintable(userValues(old)));
        const QString once = Launcher::config(plain, old);
        const QString twice = Launcher::config(plain, once);
        for (const QString &written : {once, twice}) {
            checkOwned(written, plain);
            QCOMPARE(userValues(written), userValues(old));
            QVERIFY2(written.contains("# mine"), qPrintable(written));
        }
        QCOMPARE(twice, once);
    }

    void hostile_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("program");
        QTest::newRow("quotes and backslashes") << "pro\"fi\\le 'x'"
                                                << "a\"b\\c\\\""
                                                << "m\\\"1"
                                                << "/opt/lu\"mo\\ra/bin/lumora";
        QTest::newRow("line breaks and controls")
            << QString("p\nq\rr\tu\x01v\x1fw\x7fx") << QString("n\nm\r\n\t\b\f\x01\x1b\x7f")
            << QString("id\x7f\n") << QString("/opt/a\nb/\x01\x7f/lumora");
        QTest::newRow("non-ascii and escapes as text") << "配置 ü \\u0041 \\/"
                                                       << "账户 \U0001F600 \\/ \\n"
                                                       << "模型-\u00e9"
                                                       << "/opt/ü/\\/lumora";
        // The merge reads these as line breaks; written raw they would split a value.
        QTest::newRow("unicode line breaks") << "a\u2028b\u2029c\u0085d"
                                             << "n\u2028m"
                                             << "id\u2029x\u0085y"
                                             << "/opt/\u2028/lumora";
    }
    void hostile()
    {
        QFETCH(QString, folderName);
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(QString, program);
        const QString dir = at(folderName);
        QVERIFY(QDir().mkpath(dir));
        const QString base = "http://127.0.0.1:1\"\\";
        const QJsonArray models{QJsonObject{{"model", model}, {"displayName", name}}};
        QCOMPARE(run(Launcher::prepare(base, "0123456789abcdef01234567", modelList(models), name,
                                       dir, program)),
                 QString());
        const QByteArray first = readFile(dir + "/config.toml");
        const QByteArray catalog = readFile(dir + "/ferrow-models.json");
        const Launcher::ProfileConfig own{
            model,   QFileInfo(dir + "/ferrow-models.json").absoluteFilePath(),
            name,    base,
            program, "0123456789abcdef01234567"};
        checkOwned(QString::fromUtf8(first), own);
        QCOMPARE(QJsonDocument::fromJson(catalog)["models"][0]["slug"].toString(), model);

        QCOMPARE(run(Launcher::prepare(base, "0123456789abcdef01234567", modelList(models), name,
                                       dir, program)),
                 QString());
        QCOMPARE(readFile(dir + "/config.toml"), first);
        QCOMPARE(readFile(dir + "/ferrow-models.json"), catalog);
    }

    void prepareFails_data()
    {
        QTest::addColumn<QJsonArray>("models");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("old"); // "dir": a folder stands at config.toml
        QTest::addColumn<QString>("issue");  // "*": the system's own description
        QTest::addColumn<bool>("catalog");
        const QJsonArray one{QJsonObject{{"model", "m1"}}};
        QTest::newRow("no models") << QJsonArray() << "/usr/bin/lumora" << QByteArray()
                                   << Texts::Launcher::noModels << false;
        QTest::newRow("first model without id")
            << QJsonArray{QJsonObject{{"displayName", "x"}}, QJsonObject{{"model", "m2"}}}
            << "/usr/bin/lumora" << QByteArray() << Texts::Launcher::noModels << false;
        QTest::newRow("no executable path")
            << one << "" << QByteArray() << Texts::Launcher::noSelf << true;
        QTest::newRow("config is a folder")
            << one << "/usr/bin/lumora" << QByteArray("dir") << "*" << true;
        QTest::newRow("config not utf-8")
            << one << "/usr/bin/lumora" << QByteArray("a = \"\xff\xfe\"\n") << "*" << true;
    }
    void prepareFails()
    {
        QFETCH(QJsonArray, models);
        QFETCH(QString, program);
        QFETCH(QByteArray, old);
        QFETCH(QString, issue);
        QFETCH(bool, catalog);
        const QString dir = at("profile");
        QVERIFY(QDir().mkpath(dir));
        if (old == "dir")
            QVERIFY(QDir().mkpath(dir + "/config.toml"));
        else if (!old.isEmpty())
            QVERIFY(writeFile(dir + "/config.toml", old));
        const QString got = run(Launcher::prepare("http://127.0.0.1:1", "0123456789abcdef01234567",
                                                  modelList(models), "acct", dir, program));
        if (issue == "*")
            QVERIFY(!got.isEmpty());
        else
            QCOMPARE(got, issue);
        QCOMPARE(QFileInfo::exists(dir + "/ferrow-models.json"), catalog);
        if (old == "dir")
            QVERIFY(QFileInfo(dir + "/config.toml").isDir());
        else if (old.isEmpty())
            QVERIFY(!QFileInfo::exists(dir + "/config.toml"));
        else
            QCOMPARE(readFile(dir + "/config.toml"), old);
    }

    void entries()
    {
        const QList<Json> offered{
            Json(QJsonObject{{"slug", "s1"},
                             {"shell_type", "x"},
                             {"upgrade", 1},
                             {"availability_nux", 2},
                             {"priority", 99},
                             {"extra", QJsonArray{1, 2}}}),
            Json(QJsonObject{{"slug", "s3"}, {"shell_type", "y"}}),
            Json(QJsonObject{{"shell_type", "no slug"}}),
        };
        const QJsonObject a = Launcher::entry(0,
                                              Json(QJsonObject{{"model", "A"},
                                                               {"displayName", "Alpha"},
                                                               {"level", "Pro"},
                                                               {"capabilityModel", "s1"}}),
                                              offered);
        QCOMPARE(a, (QJsonObject{{"slug", "A"},
                                 {"shell_type", "x"},
                                 {"extra", QJsonArray{1, 2}},
                                 {"display_name", "Alpha · Pro"},
                                 {"description", Texts::Launcher::catalogDefault},
                                 {"visibility", "list"},
                                 {"supported_in_api", true},
                                 {"priority", 1},
                                 {"service_tiers", QJsonArray()},
                                 {"additional_speed_tiers", QJsonArray()},
                                 {"use_responses_lite", false}}));
        QJsonObject b = Launcher::entry(
            1, Json(QJsonObject{{"model", "B"}, {"capabilityModel", "s2"}}), offered);
        QJsonObject expected = Launcher::fallback();
        for (auto [key, value] : std::initializer_list<std::pair<QString, QJsonValue>>{
                 {"slug", "B"},
                 {"display_name", " · "},
                 {"description", "Lumora"},
                 {"visibility", "list"},
                 {"supported_in_api", true},
                 {"priority", 2},
                 {"service_tiers", QJsonArray()},
                 {"additional_speed_tiers", QJsonArray()},
                 {"use_responses_lite", false}})
            expected.insert(key, value);
        QCOMPARE(b, expected);
        QCOMPARE(Launcher::fallback().keys().size(), 6);
        // No capability model: the template without a slug.
        const QJsonObject c = Launcher::entry(2, Json(QJsonObject{{"model", "C"}}), offered);
        QCOMPARE(c["shell_type"].toString(), QStringLiteral("no slug"));
        QCOMPARE(c["priority"].toInteger(), 3);
        QCOMPARE(Launcher::entry(2, Json(QJsonObject{{"model", "C"}}), {})["shell_type"].toString(),
                 QStringLiteral("unified_exec"));
    }

    void listingFails_data()
    {
        QTest::addColumn<QByteArray>("tool"); // empty: no tool installed
        QTest::addColumn<bool>("throws");
        const QByteArray json = "{\"models\":[{\"slug\":\"s1\"}]}";
        QTest::newRow("no tool") << QByteArray() << false;
        QTest::newRow("exit 1") << "#!/bin/sh\necho '" + json + "'\nexit 1\n" << false;
        QTest::newRow("a list") << QByteArray("#!/bin/sh\necho '[{\"slug\":\"s1\"}]'\n") << false;
        QTest::newRow("no models") << QByteArray("#!/bin/sh\necho '{\"slugs\":[]}'\n") << false;
        QTest::newRow("not json") << QByteArray("#!/bin/sh\necho 'models: s1'\n") << true;
        QTest::newRow("cannot start") << QByteArray("#!/nonexistent/interpreter\n") << true;
        QTest::newRow("never exits") << QByteArray("#!/bin/sh\nexec sleep 600\n") << false;
    }
    void listingFails()
    {
        QFETCH(QByteArray, tool);
        QFETCH(bool, throws);
        if (!tool.isEmpty()) QVERIFY(writeFile(at("home/.npm-global/bin/codex"), tool, true));
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(10);
        QString issue;
        const auto listed = run(Launcher::templates(400ms), issue);
        QVERIFY(listed || throws);
        QCOMPARE(listed.value_or(std::nullopt).value_or(QList<Json>()).size(), 0); // no templates
        QCOMPARE(!issue.isEmpty(), throws);
        QCOMPARE(QDir(at("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        if (QByteArray(QTest::currentDataTag()) == "never exits")
            QVERIFY(ticks > 0); // the event loop kept turning while the tool ran
    }

    // The tool leads a process group of its own, and nothing of it outlives the listing: not a
    // hung tool's child (the npm wrapper of Codex runs the native binary as one), nor one that a
    // tool which has finished left behind.
    void listingEndsEveryProcess_data()
    {
        QTest::addColumn<QByteArray>("end"); // what the tool does after starting its child
        QTest::addColumn<int>("count");      // templates listed
        QTest::newRow("hangs") << QByteArray("wait\n") << 0;
        QTest::newRow("finishes, leaving its child")
            << QByteArray("echo '{\"models\":[{\"slug\":\"s1\"}]}'\n") << 1;
    }
    void listingEndsEveryProcess()
    {
        QFETCH(QByteArray, end);
        QFETCH(int, count);
        const QByteArray pids = QFile::encodeName(at("pids"));
        QVERIFY(writeFile(at("home/.npm-global/bin/codex"),
                          "#!/bin/sh\nsleep 600 >/dev/null &\necho $$ $! > '" + pids +
                              ".part'\nmv '" + pids + ".part' '" + pids + "'\n" + end,
                          true));
        QString issue;
        const auto listed = run(Launcher::templates(3s), issue);
        QCOMPARE(issue, QString());
        QVERIFY(listed);
        QCOMPARE(listed->value_or(QList<Json>()).size(), count);
        const QList<QByteArray> started = readFile(at("pids")).trimmed().split(' ');
        QCOMPARE(started.size(), 2);
        for (const QByteArray &pid : started) {
            // Gone, or a zombie that only waits for whoever reaps orphans here.
            const auto gone = [&pid] {
                const QByteArray stat = readFile("/proc/" + QString::fromLatin1(pid) + "/stat");
                return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
            };
            QTRY_VERIFY2(gone(), pid.constData());
        }
    }

    // What the listing reads is capped: a tool that prints past the cap yields no templates, and
    // one that never stops printing costs the program a bounded amount of memory.
    void listingBounded_data()
    {
        QTest::addColumn<QByteArray>("tool");
        QTest::addColumn<int>("count"); // templates listed
        QTest::addColumn<bool>("flood");
        const QByteArray pad =
            "printf '{\"models\":[{\"slug\":\"s1\",\"pad\":\"'\nhead -c %1 /dev/zero "
            "| tr '\\0' x\nprintf '\"}]}'\n";
        const qsizetype frame = QByteArray("{\"models\":[{\"slug\":\"s1\",\"pad\":\"\"}]}").size();
        QTest::newRow("valid listing just within the cap")
            << "#!/bin/sh\n" + QString::fromLatin1(pad).arg(Launcher::listingCap - frame).toLatin1()
            << 1 << false;
        QTest::newRow("valid listing one byte past the cap")
            << "#!/bin/sh\n" +
                   QString::fromLatin1(pad).arg(Launcher::listingCap - frame + 1).toLatin1()
            << 0 << false;
        QTest::newRow("yes") << QByteArray("#!/bin/sh\nexec yes\n") << 0 << true;
        QTest::newRow("zeros") << QByteArray("#!/bin/sh\nexec cat /dev/zero\n") << 0 << true;
    }
    void listingBounded()
    {
        QFETCH(QByteArray, tool);
        QFETCH(int, count);
        QFETCH(bool, flood);
        QVERIFY(writeFile(at("home/.npm-global/bin/codex"), tool, true));
        // The peak resident size, counted from here (writing 5 resets the high-water mark).
        QFile reset("/proc/self/clear_refs");
        QVERIFY(reset.open(QIODevice::WriteOnly) && reset.write("5") == 1);
        reset.close();
        const auto kib = [](const char *field) {
            for (const QByteArray &line : readFile("/proc/self/status").split('\n'))
                if (line.startsWith(field))
                    return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ')[0].toLongLong();
            return -1LL;
        };
        const qint64 before = kib("VmRSS:");
        QString issue;
        const auto listed = run(Launcher::templates(60s), issue);
        QCOMPARE(issue, QString());
        QVERIFY(listed);
        QCOMPARE(listed->value_or(QList<Json>()).size(), count);
        if (flood) {
            const qint64 grown = (kib("VmHWM:") - before) * 1024;
            QVERIFY2(before > 0 && grown < 4 * Launcher::listingCap,
                     qPrintable(QString::number(grown)));
        }
    }

    void listingRunsTool()
    {
        // A recorder in place of the tool: what it was given, and a listing to return.
        QVERIFY(writeFile(
            at("home/.npm-global/bin/codex"),
            "#!/bin/sh\n{ printf '%s\\0' \"$(pwd -P)\" \"$#\" \"$@\"; cat /proc/$$/environ; } > '" +
                QFile::encodeName(at("record")) +
                "'\necho '{\"models\":[{\"slug\":\"s1\",\"k\":[1]},{\"slug\":\"s2\"},3]}'\n",
            true));
        QString issue;
        const auto listed = run(Launcher::templates(), issue);
        QCOMPARE(issue, QString());
        QVERIFY(listed && listed->has_value());
        QCOMPARE((*listed)->size(), 0); // one element is not an object: no list of objects
        const QStringList fields = record(at("record"));
        QVERIFY(fields.size() >= 5);
        const QString &home = fields.at(0);
        QVERIFY(home.startsWith(QFileInfo(at("tmp")).canonicalFilePath() + "/"));
        QCOMPARE(fields.mid(1, 4), (QStringList{"3", "debug", "models", "--bundled"}));
        QStringList environment = fields.mid(5);
        environment.sort();
        QCOMPARE(environment,
                 (QStringList{"CODEX_HOME=" + home, "PATH=/usr/local/bin:/usr/bin:/bin"}));
        QVERIFY(!QFileInfo::exists(home));

        QVERIFY(writeFile(
            at("home/.npm-global/bin/codex"),
            "#!/bin/sh\necho '{\"models\":[{\"slug\":\"s1\",\"k\":[1]},{\"slug\":\"s2\"}]}'\n",
            true));
        const auto good = run(Launcher::templates(), issue);
        QVERIFY(good && good->has_value());
        QCOMPARE((*good)->size(), 2);
        QCOMPARE((*good)->at(0).object(), (QJsonObject{{"slug", "s1"}, {"k", QJsonArray{1}}}));
    }

    void realCodex()
    {
        const QString real = codexBinary();
        if (!QFileInfo(real).isExecutable())
            QFAIL("the pinned Codex CLI is not installed ($LUMORA_CODEX_ROOT)");
        QVERIFY(writeFile(at("home/.npm-global/bin/codex"), netless(real), true));

        // What the tool itself prints, run here directly.
        QProcess direct;
        QVERIFY(QDir().mkpath(at("direct")));
        QProcessEnvironment environment;
        environment.insert("CODEX_HOME", at("direct"));
        environment.insert("PATH", "/usr/bin:/bin");
        environment.insert("TMPDIR", at("tmp"));
        direct.setProcessEnvironment(environment);
        direct.setStandardInputFile(QProcess::nullDevice());
        direct.start(at("home/.npm-global/bin/codex"), {"debug", "models", "--bundled"});
        QVERIFY(direct.waitForFinished(60000));
        const QJsonArray printed =
            QJsonDocument::fromJson(direct.readAllStandardOutput())["models"].toArray();
        QVERIFY(!printed.isEmpty());

        QString issue;
        const auto listed = run(Launcher::templates(), issue);
        QCOMPARE(issue, QString());
        QVERIFY(listed && listed->has_value());
        QCOMPARE((*listed)->size(), printed.size());
        const QJsonObject chosen = printed.last().toObject();
        const QString slug = chosen["slug"].toString();
        QCOMPARE((*listed)->last().object(), chosen);

        // A profile built on that template and on the fallback, then read by Codex itself.
        const QJsonArray models{
            QJsonObject{{"model", "relay-one"},
                        {"displayName", "One"},
                        {"level", "Max"},
                        {"capabilityModel", slug}},
            QJsonObject{{"model", "relay-two"},
                        {"displayName", "Two"},
                        {"level", "Lite"},
                        {"capabilityModel", "nope"}},
        };
        const QString dir = at("profile");
        QVERIFY(QDir().mkpath(dir));
        QCOMPARE(run(Launcher::prepare("http://127.0.0.1:9", "0123456789abcdef01234567",
                                       modelList(models), "acct", dir, "/usr/bin/lumora")),
                 QString());
        const QJsonArray written =
            QJsonDocument::fromJson(readFile(dir + "/ferrow-models.json"))["models"].toArray();
        QCOMPARE(written.size(), 2);
        QJsonObject one = written[0].toObject();
        for (const QString &key : chosen.keys()) {
            if (key == "upgrade" || key == "availability_nux")
                QVERIFY2(!one.contains(key), qPrintable(key));
            else if (!QStringList{"slug", "display_name", "description", "visibility",
                                  "supported_in_api", "priority", "service_tiers",
                                  "additional_speed_tiers", "use_responses_lite"}
                          .contains(key))
                QVERIFY2(one[key] == chosen[key], qPrintable(key));
        }
        QCOMPARE(one["display_name"].toString(), QStringLiteral("One · Max"));
        QCOMPARE(written[1].toObject()["shell_type"].toString(), QStringLiteral("unified_exec"));
        QCOMPARE(written[1].toObject().keys().size(), 6 + 9);

        // Codex reads the profile's catalog back through its configuration.
        QProcess reader;
        environment.insert("CODEX_HOME", dir);
        reader.setProcessEnvironment(environment);
        reader.setStandardInputFile(QProcess::nullDevice());
        reader.start(at("home/.npm-global/bin/codex"), {"debug", "models"});
        QVERIFY(reader.waitForFinished(60000));
        const QJsonArray seen =
            QJsonDocument::fromJson(reader.readAllStandardOutput())["models"].toArray();
        QStringList slugs;
        for (const auto &model : seen)
            slugs += model.toObject()["slug"].toString();
        QVERIFY2(slugs.contains("relay-one") && slugs.contains("relay-two"),
                 qPrintable(slugs.join(',')));
    }

    void terminal()
    {
        // The recorder terminal hands the script to zsh, as a terminal window would.
        QVERIFY(writeFile(at("bin/term"),
                          "#!/bin/sh\n[ \"$1\" = -e ] && shift\nexec /bin/zsh \"$@\"\n", true));
        qputenv("TERMINAL", QFile::encodeName(at("bin/term")));
        QVERIFY(
            writeFile(at("home/.npm-global/bin/codex"),
                      "#!/bin/sh\nprintf '%s\\0' \"$(pwd -P)\" \"$CODEX_HOME\" \"$#\" \"$@\" > '" +
                          QFile::encodeName(at("record.part")) + "'\nmv '" +
                          QFile::encodeName(at("record.part")) + "' '" +
                          QFile::encodeName(at("record")) + "'\n",
                      true));
        const QString project = at("it's a $(touch pwned) `id` dir\nsecond line");
        const QString folder = at("profile 'x'");
        QVERIFY(QDir().mkpath(project) && QDir().mkpath(folder));

        QCOMPARE(run(Launcher::launch(folder, project)), QString());
        const QString script = folder + "/Open.command";
        QCOMPARE(QFile::permissions(script) & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ExeOwner | QFile::ReadUser |
                                                          QFile::WriteUser | QFile::ExeUser);
        const QByteArray text = readFile(script);
        QVERIFY(text.startsWith("#!/bin/zsh\nset -eu\ncd '"));
        QVERIFY(
            text.endsWith("'\nexec '" + QFile::encodeName(at("home/.npm-global/bin/codex")) + "'"));

        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(at("record")), 20000);
        QCOMPARE(record(at("record")),
                 (QStringList{QFileInfo(project).canonicalFilePath(), folder, "0"}));
        QVERIFY(!QFileInfo::exists(at("pwned")) && !QFileInfo::exists(project + "/pwned"));
    }

    void terminalFails_data()
    {
        QTest::addColumn<bool>("tool");
        QTest::addColumn<QByteArray>("terminal"); // empty: none on PATH
        QTest::addColumn<QString>("issue");
        QTest::newRow("no tool") << false << QByteArray("#!/bin/sh\n") << Texts::Launcher::noCodex;
        QTest::newRow("no terminal") << true << QByteArray() << Texts::Launcher::noTerminal;
        QTest::newRow("terminal refuses")
            << true << QByteArray("#!/nonexistent/interpreter\n") << Texts::Launcher::noTerminal;
    }
    void terminalFails()
    {
        QFETCH(bool, tool);
        QFETCH(QByteArray, terminal);
        QFETCH(QString, issue);
        if (tool) QVERIFY(writeFile(at("home/.npm-global/bin/codex"), "#!/bin/sh\n", true));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(at("bin")));
        if (!terminal.isEmpty()) {
            QVERIFY(writeFile(at("bin/term"), terminal, true));
            qputenv("TERMINAL", QFile::encodeName(at("bin/term")));
        }
        QVERIFY(QDir().mkpath(at("profile")));
        const QString got = run(Launcher::launch(at("profile"), at("project")));
        qputenv("PATH", path);
        QCOMPARE(got, issue);
        QCOMPARE(QFileInfo::exists(at("profile/Open.command")), tool);
    }

    void desktop()
    {
        // A desktop entry whose program, in a folder with a space, records what it was given.
        const QString location = at("Codex Desktop");
        QVERIFY(writeFile(
            location + "/codex-desktop",
            "#!/bin/sh\nprintf '%s\\0' \"${CODEX_HOME-(none)}\" \"${LUMORA_PROBE-(none)}\" "
            "\"$@\" > '" +
                QFile::encodeName(at("record.part")) + "'\nmv '" +
                QFile::encodeName(at("record.part")) + "' '" + QFile::encodeName(at("record")) +
                "'\n",
            true));
        QCOMPARE(run(Launcher::launch(at("profile"), std::nullopt)), Texts::Launcher::noDesktopApp);
        QVERIFY(!Launcher::running());

        QVERIFY(writeFile(at("dirs/applications/com.openai.codex.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Codex\nExec=\"" +
                              QFile::encodeName(location) + "/codex-desktop\" --flag %U\n"));
        qputenv("LUMORA_PROBE", "kept");
        QVERIFY(!Launcher::running());
        QCOMPARE(run(Launcher::launch(at("profile"), std::nullopt)), QString());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(at("record")), 20000);
        QCOMPARE(record(at("record")), (QStringList{at("profile"), "kept", "--flag"}));

        QFile::remove(at("record"));
        QCOMPARE(run(Launcher::launch(std::nullopt, at("project"))), QString());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(at("record")), 20000);
        QCOMPARE(record(at("record")), (QStringList{"(none)", "kept", "--flag"}));
        qunsetenv("LUMORA_PROBE");

        // A process whose executable lies in the location counts as a running instance.
        QFile::remove(at("record"));
        QVERIFY(QFile::copy("/bin/sleep", location + "/helper"));
        QProcess instance;
        instance.start(location + "/helper", {"600"});
        QVERIFY(instance.waitForStarted());
        QTRY_VERIFY(Launcher::running());
        QCOMPARE(run(Launcher::launch(at("profile"), std::nullopt)), Texts::Launcher::codexRunning);
        QCOMPARE(run(Launcher::launch(std::nullopt, std::nullopt)), Texts::Launcher::codexRunning);
        instance.kill();
        instance.waitForFinished();
        QVERIFY(!QFileInfo::exists(at("record")));
        QVERIFY(!Launcher::running());
    }

    // Whether Codex runs is told by the application itself, whatever shape its desktop entry has:
    // the neighbours of its program (the other programs of /usr/bin or of a folder on PATH, other
    // Flatpak apps, other snaps, other AppImages) do not count, and the application does, also
    // where its process has no executable in the program's folder. `<s>` is the scratch folder.
    void runningShapes_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("neighbours"); // command lines that run meanwhile
        QTest::addColumn<QString>("instance");       // the command line of a running instance
        QTest::newRow("program in /usr/bin")
            << "/usr/bin/tac" << QStringList{"/usr/bin/sleep 600"} << "/usr/bin/tac";
        QTest::newRow("program in a folder on PATH")
            << "codex-desktop --new-window" << QStringList{"<s>/bin/neighbour 600"}
            << "<s>/bin/codex-desktop 600";
        QTest::newRow("link on PATH to a program with a folder of its own")
            << "<s>/bin/codex" << QStringList{"<s>/bin/neighbour 600"}
            << "<s>/opt/Codex/helper 600";
        QTest::newRow("wrapper script in a folder of its own")
            << "\"<s>/Codex/codex.sh\"" << QStringList{"/bin/sh <s>/bin/other.sh"}
            << "<s>/Codex/codex.sh";
        QTest::newRow("flatpak run")
            << "flatpak run --branch=stable --arch=x86_64 --command=codex --file-forwarding "
               "com.openai.codex @@u %U @@"
            << QStringList{"<s>/bin/flatpak run org.example.Other", "<s>/bin/neighbour 600"}
            << "<s>/bin/flatpak run --command=codex com.openai.codex";
        QTest::newRow("snap")
            << "env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/codex_codex.desktop "
               "<s>/root/snap/bin/codex %U"
            << QStringList{"<s>/root/snap/other/7/bin/app 600", "<s>/root/usr/bin/neighbour 600",
                           "/usr/bin/sleep 600"}
            << "<s>/root/snap/codex/21/usr/bin/codex-desktop 600";
        const QStringList images{"<s>/Applications/Other.AppImage 600",
                                 "env APPIMAGE=<s>/Applications/Other.AppImage /bin/sleep 600"};
        QTest::newRow("AppImage runtime") << "<s>/Applications/Codex-1.2.AppImage" << images
                                          << "<s>/Applications/Codex-1.2.AppImage 600";
        QTest::newRow("AppImage application")
            << "<s>/Applications/Codex-1.2.AppImage" << images
            << "env APPIMAGE=<s>/Applications/Codex-1.2.AppImage /bin/sleep 600";
    }
    void runningShapes()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, neighbours);
        QFETCH(QString, instance);
        const QString s = scratch->path();
        // The machine: programs (copies of sleep) in shared and own folders, a stand-in for
        // flatpak, a snap's command linked to the snap launcher, and two AppImages.
        for (const char *program :
             {"bin/codex-desktop", "bin/neighbour", "opt/Codex/codex", "opt/Codex/helper",
              "root/usr/bin/neighbour", "root/snap/codex/21/usr/bin/codex-desktop",
              "root/snap/other/7/bin/app", "Applications/Codex-1.2.AppImage",
              "Applications/Other.AppImage"}) {
            QVERIFY(QDir().mkpath(QFileInfo(at(program)).path()));
            QVERIFY(QFile::copy("/bin/sleep", at(program)));
            QVERIFY(QFile::setPermissions(at(program), QFile::ReadOwner | QFile::ExeOwner));
        }
        QVERIFY(QFile::link(at("opt/Codex/codex"), at("bin/codex")));
        // Scripts that wait for input, so that the shell itself stays the running process.
        QVERIFY(writeFile(at("Codex/codex.sh"), "#!/bin/sh\nread line\n", true));
        QVERIFY(writeFile(at("bin/other.sh"), "read line\n", true));
        QVERIFY(writeFile(at("root/usr/bin/snap"), "#!/bin/sh\nexit 0\n", true));
        QVERIFY(QDir().mkpath(at("root/snap/bin")));
        QVERIFY(QFile::link(at("root/usr/bin/snap"), at("root/snap/bin/codex")));
        // Like flatpak, `run` keeps a record of the instance and becomes the app, and `ps` lists
        // the live instances as flatpak does on a pipe: no header, tab-separated columns (by
        // default instance, pid, application, runtime), one line each.
        QVERIFY(writeFile(at("bin/flatpak"),
                          "#!/bin/sh\nstate='" + QFile::encodeName(at("flatpak")) +
                              "'\n"
                              "case \"$1\" in\n"
                              "ps)\n"
                              "  columns=instance,pid,application,runtime\n"
                              "  for arg; do case \"$arg\" in --columns=*) "
                              "columns=${arg#--columns=};; esac; done\n"
                              "  for record in \"$state\"/*; do\n"
                              "    [ -f \"$record\" ] || continue\n"
                              "    read -r pid app < \"$record\"\n"
                              "    kill -0 \"$pid\" 2>/dev/null || continue\n"
                              "    line=\n"
                              "    for column in $(echo \"$columns\" | tr , ' '); do\n"
                              "      case \"$column\" in\n"
                              "        instance) value=$((pid + 1000));; pid) value=$pid;;\n"
                              "        application) value=$app;; "
                              "runtime) value=org.freedesktop.Platform;;\n"
                              "        *) exit 1;;\n"
                              "      esac\n"
                              "      line=\"${line:+$line\t}$value\"\n"
                              "    done\n"
                              "    printf '%s\\n' \"$line\"\n"
                              "  done;;\n"
                              "run)\n"
                              "  shift\n"
                              "  for arg; do case \"$arg\" in -*) ;; *) app=${arg%%/*}; break;; "
                              "esac; done\n"
                              "  mkdir -p \"$state\" && echo \"$$ $app\" > \"$state/$$\"\n"
                              "  exec sleep 600;;\n"
                              "*) exit 1;;\n"
                              "esac\n",
                          true));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(at("bin")) + ':' + path);
        const auto cleanup = qScopeGuard([&] { qputenv("PATH", path); });
        QVERIFY(writeFile(at("data/applications/com.openai.codex.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Codex\nExec=" +
                              QString(exec).replace("<s>", s).toUtf8() + "\n"));
        QVERIFY(Launcher::application());

        const auto start = [&s](const QString &line) {
            const QStringList words = QProcess::splitCommand(QString(line).replace("<s>", s));
            auto child = std::make_unique<Child>(words.first(), words.mid(1));
            return child->waitForStarted() ? std::move(child) : nullptr;
        };
        std::vector<std::unique_ptr<Child>> others;
        for (const QString &line : neighbours) {
            others.push_back(start(line));
            QVERIFY(others.back());
        }
        const QString refused = Texts::Launcher::codexRunning;
        QVERIFY(!Launcher::running());

        auto codex = start(instance);
        QVERIFY(codex);
        QTRY_VERIFY(Launcher::running());
        QCOMPARE(run(Launcher::launch(at("profile"), std::nullopt)), refused);
        codex.reset();
        // By now every neighbour has long settled into what it runs.
        QTRY_VERIFY(!Launcher::running());
    }

    void endToEnd()
    {
        if (!QFileInfo(codexBinary()).isExecutable())
            QFAIL("the pinned Codex CLI is not installed ($LUMORA_CODEX_ROOT)");
        Relay relay;
        // The auth command of the profile is the built program; the tool is the pinned Codex,
        // which lists the real templates; the terminal only notes the script it is handed.
        Launcher::places().program = qEnvironmentVariable("LUMORA_BIN");
        QVERIFY(writeFile(at("home/.npm-global/bin/codex"), netless(codexBinary()), true));
        QVERIFY(writeFile(at("bin/term"),
                          "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + QFile::encodeName(at("opened")) +
                              "'\n",
                          true));
        qputenv("TERMINAL", QFile::encodeName(at("bin/term")));
        const QString project = at("project");
        QVERIFY(QDir().mkpath(project));

        Session session(relay.base());
        QCOMPARE(run(session.signIn({"demo", "demo1234"})), QString());
        QCOMPARE(run(session.launch().startTerminal(project)), QString());
        QCOMPARE(session.notice(), Texts::Session::launchSent);
        const QString folder = Launcher::folder(session.profile());
        QTRY_COMPARE(record(at("opened")), (QStringList{"-e", folder + "/Open.command"}));

        // The default model's entry is the real template of its capability model.
        const QJsonObject first =
            QJsonDocument::fromJson(readFile(folder + "/ferrow-models.json"))["models"][0]
                .toObject();
        QCOMPARE(first["slug"].toString(), session.model());
        QVERIFY(first.contains("context_window") && first.size() > 15);

        const Ran asked = codexExec(folder, project, at("tmp"));
        const QString printed = QString::fromUtf8(asked.out);
        QCOMPARE(asked.status, 0);
        QVERIFY2(printed.split('\n').contains("OK"), qPrintable(printed));
        // The request reached the relay with the token that /launch granted and the store holds.
        const Ran auth = providerAuth(session.profile());
        QCOMPARE(auth.status, 0);
        const QString granted = QString::fromUtf8(auth.out);
        QVERIFY(granted.startsWith("lt_"));
        QCOMPARE(answered(relay), QStringList{granted});

        // Signed out, the store holds no token: Codex gets none, and no answer comes back.
        QCOMPARE(run(session.signOut()), QString());
        const Ran again = codexExec(folder, project, at("tmp"));
        const QString refused = QString::fromUtf8(again.out);
        QVERIFY(again.status != 0);
        QVERIFY2(!refused.split('\n').contains("OK"), qPrintable(refused));
        // Its requests came without a launch token, which the relay refuses.
        const QStringList later = answered(relay).mid(1);
        QVERIFY(!later.isEmpty());
        QCOMPARE(later, QStringList(later.size(), QString()));
    }
};

// Codex, the relay and this test share one private network namespace with only loopback up where
// one can be made (as root or through a user namespace); elsewhere the test runs as it is, and
// Codex stays offline through its own switches.
int main(int argc, char **argv)
{
    static char self[4096];
    const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (!qEnvironmentVariableIsSet("LUMORA_NETNS") && size > 0) {
        self[size] = 0;
        const char *flag = ::geteuid() == 0 ? "-n" : "-rn";
        const std::string probe =
            std::string("unshare ") + flag + " sh -c 'ip link set lo up' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            ::setenv("LUMORA_NETNS", "1", 1);
            std::vector<const char *> args{
                "unshare", flag, "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\"", self};
            for (int i = 1; i < argc; ++i)
                args.push_back(argv[i]);
            args.push_back(nullptr);
            ::execvp("unshare", const_cast<char *const *>(args.data()));
        }
    }
    QCoreApplication app(argc, argv);
    TestLauncher test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_launcher.moc"
