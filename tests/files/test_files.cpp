// Every file the program writes, tried as a user meets it: on a disk that is full (a small tmpfs
// filled to the last byte, so that write(2) really answers ENOSPC), through symbolic links, beside
// the leftovers of a killed run, and with a preferences file the user broke by hand. What must
// hold: the old bytes stay exactly as they were, no temporary is left behind, the user is told
// once what could not be saved, and the next write after the space came back saves by itself.
// The flows run against the development relay over real HTTP and the real Secret Service.
#include "tests/support/Keyring.h"

#include "launcher/Files.h"
#include "launcher/Launch.h"
#include "launcher/Store.h"
#include "launcher/Texts.h"
#include "service/Issue.h"
#include "session/Autostart.h"
#include "session/Preferences.h"
#include "session/Texts.h"
#include "tests/session/SessionFixture.h"
#include "tests/support/Disk.h"
#include "ui/Texts.h"
#include "ui/history/Export.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

using namespace Fixture;
using Launcher::Files::Link;

namespace {

const QString ledgerFull = QStringLiteral("磁盘空间不足，使用记录未能保存。");
const QString preferencesFull = QStringLiteral("磁盘空间不足，偏好设置未能保存。");

int mode(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The data and configuration folders of the case on `disk`; put back at the end.
struct Homes
{
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    explicit Homes(const Disk &disk)
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(disk.path("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.path("config")));
    }
    ~Homes()
    {
        qputenv("XDG_DATA_HOME", data);
        qputenv("XDG_CONFIG_HOME", config);
    }
};

// The entries of a ledger file, each line read with a JSON parser; -1 when a line is not JSON.
int ledgerEntries(const QByteArray &bytes)
{
    int lines = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.isEmpty()) continue;
        if (!QJsonDocument::fromJson(line).isObject()) return -1;
        ++lines;
    }
    return lines - 1; // the first line names the file
}

} // namespace

#define DISK(disk)                                                                                 \
    Disk disk;                                                                                     \
    QVERIFY2(disk.ready(), qPrintable(disk.error())) // NOLINT(bugprone-macro-parentheses): a name

class TestFiles : public SessionTest
{
    Q_OBJECT

private slots:
    // The last path component as a symbolic link: the program's own files refuse it and leave
    // link and target alone; a path the user chose for an export is followed.
    void links_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<int>("code");
        QTest::newRow("own file, refused") << int(Link::Refuse) << false << ELOOP;
        QTest::newRow("own file, dangling link refused") << int(Link::Refuse) << true << ELOOP;
        QTest::newRow("chosen path, followed") << int(Link::Follow) << false << 0;
        QTest::newRow("chosen path, dangling link followed") << int(Link::Follow) << true << 0;
    }

    // What is not a regular file is never replaced, also at a path the user chose.
    void notFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        QTest::newRow("a folder") << "folder" << EISDIR;
        QTest::newRow("a device") << "/dev/null" << EINVAL;
        QTest::newRow("a pipe") << "pipe" << EINVAL;
        QTest::newRow("no such folder") << "missing/file" << ENOENT;
    }

    void notFiles()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("folder")));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
        const QString at = path.startsWith('/') ? path : dir.filePath(path);
        QFileInfo before(at);
        QCOMPARE(Launcher::Files::put(at, "x", Link::Follow, std::nullopt).code, code);
        QFileInfo after(at);
        QCOMPARE(after.exists(), before.exists());
        QCOMPARE(after.isFile(), before.isFile());
        QCOMPARE(Disk::files(dir.path()), QStringList({"pipe"}));
    }

    void links()
    {
        QFETCH(int, link);
        QFETCH(bool, dangling);
        QFETCH(int, code);
        QTemporaryDir dir;
        const QString target = dir.filePath("elsewhere/theirs.txt");
        QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
        if (!dangling) QVERIFY(writeFile(target, "theirs\n", false));
        QVERIFY(QFile::link("elsewhere/theirs.txt", dir.filePath("ours.txt")));

        const auto written =
            Launcher::Files::put(dir.filePath("ours.txt"), "new\n", Link(link), std::nullopt);
        QCOMPARE(written.code, code);
        QCOMPARE(QFileInfo(dir.filePath("ours.txt")).symLinkTarget(), target);
        if (code == 0)
            QCOMPARE(readFile(target), "new\n");
        else
            QCOMPARE(readFile(target), dangling ? QByteArray() : QByteArray("theirs\n"));
        QCOMPARE(QFileInfo::exists(target), code == 0 || !dangling);
        QCOMPARE(Disk::files(dir.path()), QFileInfo::exists(target)
                                              ? QStringList({"elsewhere/theirs.txt", "ours.txt"})
                                              : QStringList({"ours.txt"}));
    }

    // A run killed after writing its temporary and before renaming it left a full-size copy
    // beside the file; the next write of that file removes it. Files that only look alike stay.
    void leftovers()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("ledger");
        QVERIFY(writeFile(file, "old\n", false));
        QVERIFY(writeFile(dir.filePath(".ledger.lumora-k1LLed"), QByteArray(1 << 20, 'x'), false));
        for (const char *other : {".ledger.lumora-short", "ledger.backup", ".other.lumora-k1LLed"})
            QVERIFY(writeFile(dir.filePath(other), "keep\n", false));

        QVERIFY(Launcher::Files::put(file, "new\n"));
        QCOMPARE(readFile(file), "new\n");
        QCOMPARE(Disk::files(dir.path()),
                 QStringList(
                     {".ledger.lumora-short", ".other.lumora-k1LLed", "ledger", "ledger.backup"}));
    }

    // The new file's mode: the one given, else the old file's, else 0666 less the umask.
    void modes_data()
    {
        QTest::addColumn<int>("given"); // -1: none
        QTest::addColumn<int>("old");   // -1: no old file
        QTest::addColumn<int>("expected");
        QTest::newRow("own file, new") << 0600 << -1 << 0600;
        QTest::newRow("own file over a looser one") << 0600 << 0644 << 0600;
        QTest::newRow("script") << 0700 << 0600 << 0700;
        QTest::newRow("chosen path keeps its mode") << -1 << 0640 << 0640;
        QTest::newRow("chosen path, new") << -1 << -1 << 0644; // umask 022
    }

    void modes()
    {
        QFETCH(int, given);
        QFETCH(int, old);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString file = dir.filePath("f");
        if (old >= 0) {
            QVERIFY(writeFile(file, "old", false));
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(old)), 0);
        }
        const mode_t mask = ::umask(022);
        const auto written =
            Launcher::Files::put(file, "new", Link::Refuse,
                                 given < 0 ? std::nullopt : std::optional<mode_t>(mode_t(given)));
        ::umask(mask);
        QVERIFY(written);
        QCOMPARE(mode(file), expected);
    }

    // Each writer against the full disk: the old bytes stay, nothing is left beside them, the
    // failure is named; once there is room again the same write succeeds.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("told");
        QTest::newRow("preferences") << "preferences" << preferencesFull;
        QTest::newRow("autostart entry")
            << "autostart" << QStringLiteral("磁盘空间不足，登录时启动项未能保存。");
        QTest::newRow("profile file")
            << "profile" << QStringLiteral("磁盘空间不足，Codex 配置未能保存。");
        QTest::newRow("export path") << "export" << Texts::Launcher::diskFull;
    }

    void fullDisk()
    {
        QFETCH(QString, writer);
        QFETCH(QString, told);
        DISK(disk);
        const QString file = disk.path("folder/file");
        const QByteArray old = writer == "autostart"
                                   ? QByteArray("[Desktop Entry]\nType=Application\nExec=old\n")
                                   : QByteArray(R"({"theme": "dark", "notifications": false})");
        QVERIFY(writeFile(file, old, false));
        QVERIFY(disk.fill());
        const QStringList before = Disk::files(disk.path());

        const auto write = [&]() -> QString {
            if (writer == "preferences") {
                Preferences preferences(file);
                return Preferences::notice(preferences.setAlerts(true));
            }
            if (writer == "autostart")
                return Autostart::notice(Autostart::set(true, "/opt/new/lumora", file));
            if (writer == "profile") {
                try {
                    Launcher::Files::replace(file, "model = \"x\"\n", Texts::Launcher::configFile);
                } catch (const Issue &issue) {
                    return issue.text;
                }
                return {};
            }
            return Launcher::Files::reason(
                Launcher::Files::put(file, "a,b\n", Link::Follow, std::nullopt).code);
        };
        QCOMPARE(write(), told);
        QCOMPARE(readFile(file), old);
        QCOMPARE(Disk::files(disk.path()), before);

        disk.free();
        QCOMPARE(write(), QString());
        QVERIFY(readFile(file) != old);
        QCOMPARE(Disk::files(disk.path()), before);
    }

    // preferences.json is the user's: one that is not a JSON object (a typo, another program's
    // file) or that is a symbolic link is never overwritten; the switch holds in memory, in every
    // reader of the file, and the user is told. Members this version does not know are kept.
    // Once the file is mended, the next change writes what was held.
    void preferencesAreTheUsers_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: a symbolic link to a file of another's
        QTest::addColumn<QString>("told");     // empty: written
        const QString broken = Texts::Session::preferencesMalformed;
        QTest::newRow("a typo") << QByteArray(R"({"notifications": fals)") << broken;
        QTest::newRow("not an object") << QByteArray("[1, 2]") << broken;
        QTest::newRow("symbolic link")
            << QByteArray() << QStringLiteral("目标是符号链接，偏好设置未能保存。");
        QTest::newRow("unknown members kept")
            << QByteArray(R"({"theme": "dark", "later": {"a": [1, 2]}})") << QString();
    }

    void preferencesAreTheUsers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, told);
        QTemporaryDir dir;
        const QString file = dir.filePath("Lumora/preferences.json");
        const QString theirs = dir.filePath("theirs.json");
        if (bytes.isEmpty()) {
            QVERIFY(writeFile(theirs, R"({"theirs": true})", false));
            QVERIFY(QDir().mkpath(dir.filePath("Lumora")));
            QVERIFY(QFile::link(theirs, file));
        } else {
            QVERIFY(writeFile(file, bytes, false));
        }
        const QByteArray before = readFile(file);

        Preferences preferences(file);
        QCOMPARE(Preferences::notice(preferences.setAlerts(false)), told);
        QVERIFY(!preferences.alerts());
        QVERIFY(!Preferences(file).alerts());
        if (told.isEmpty()) {
            const QJsonObject written = QJsonDocument::fromJson(readFile(file)).object();
            QJsonObject expected = QJsonDocument::fromJson(bytes).object();
            expected.insert("notifications", false);
            QCOMPARE(written, expected);
            QCOMPARE(mode(file), 0600);
            return;
        }
        QCOMPARE(readFile(file), before);
        if (bytes.isEmpty()) {
            QVERIFY(QFileInfo(file).isSymLink());
            QCOMPARE(readFile(theirs), R"({"theirs": true})");
        }
        QCOMPARE(Disk::files(dir.path()),
                 bytes.isEmpty() ? QStringList({"Lumora/preferences.json", "theirs.json"})
                                 : QStringList({"Lumora/preferences.json"}));

        // Mended by hand: the change held in memory goes to the file with the next write.
        QVERIFY(QFile::remove(file));
        QVERIFY(writeFile(file, R"({"mended": 1})", false));
        QVERIFY(Preferences(file).setPending({QStringLiteral("0123456789abcdef01234567")}));
        QCOMPARE(QJsonDocument::fromJson(readFile(file)).object(),
                 (QJsonObject{{"mended", 1},
                              {"notifications", false},
                              {"profilesToClear", QJsonArray{"0123456789abcdef01234567"}}}));
    }

    // A redeem on a full disk: the ledger file keeps its old bytes, and the notice says so
    // beside the redeem's own, once: the polls that follow fail to save too and change nothing on
    // screen. Once there is room, the next record read saves the ledger by itself (and clears
    // what a killed run left beside it), and the notice goes.
    void redeemOnFullDisk()
    {
        DISK(disk);
        Homes homes(disk);
        Session s(relay.base(), {std::chrono::milliseconds(150)});
        SIGN_IN_DEMO(s);
        const QString ledger = s.ledger().path();
        const QByteArray old = readFile(ledger);
        const int entries = ledgerEntries(old);
        QVERIFY(entries > 0);
        QVERIFY(disk.fill());
        const QStringList files = Disk::files(disk.path());

        s.walletForm().setCode("LUMORA-TRY-100");
        s.walletForm().redeem();
        QTRY_VERIFY(!s.busy());
        QCOMPARE(s.notice(), QStringLiteral("兑换成功，100 积分已到账。") + ledgerFull);
        QVERIFY(s.failed());
        QCOMPARE(readFile(ledger), old);
        QCOMPARE(Disk::files(disk.path()), files);

        QSignalSpy notices(&s, &Session::noticeChanged);
        const int polls = relay.count("/me");
        QTRY_VERIFY_WITH_TIMEOUT(relay.count("/me") >= polls + 3, 15000);
        QCOMPARE(notices.size(), 0);
        QCOMPARE(readFile(ledger), old);

        const QString leftover = QFileInfo(ledger).absolutePath() + "/." +
                                 QFileInfo(ledger).fileName() + ".lumora-k1LLed";
        disk.free();
        QVERIFY(writeFile(leftover, QByteArray(1 << 16, 'x'), false));
        QTRY_COMPARE_WITH_TIMEOUT(s.notice(), QStringLiteral("兑换成功，100 积分已到账。"), 15000);
        QVERIFY(!s.failed());
        QCOMPARE(ledgerEntries(readFile(ledger)), entries + 1);
        QVERIFY(!QFileInfo::exists(leftover));
    }

    // A launch on a full disk starts no Codex and leaves the profile's files as they were: the
    // desktop application, the terminal mode, and the terminal script on its own.
    void launchOnFullDisk()
    {
        Machine machine;
        machine.install();
        if (QTest::currentTestFailed()) return;
        DISK(disk);
        Homes homes(disk);
        codexDesktopEntry(disk.path("data/applications"), machine.at("desk/codex-desktop"));
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QString project = machine.at("project");
        QVERIFY(QDir().mkpath(project));
        s.launch().runDesktop();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QTRY_VERIFY(QFileInfo::exists(machine.desktopLog()));
        s.launch().terminal();
        s.launch().answerFolder(QUrl::fromLocalFile(project));
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QTRY_VERIFY(QFileInfo::exists(machine.terminalLog()));
        QVERIFY(QFile::remove(machine.desktopLog()));
        QVERIFY(QFile::remove(machine.terminalLog()));

        const QString folder = disk.path("data/Ferrow/Profiles/") + s.profile();
        QMap<QString, QByteArray> old;
        for (const char *name : {"config.toml", "ferrow-models.json", "Open.command"}) {
            old.insert(name, readFile(folder + '/' + name));
            QVERIFY(!old.value(name).isEmpty());
        }
        QVERIFY(disk.fill());
        const QStringList files = Disk::files(disk.path());
        const auto unchanged = [&] {
            for (auto file = old.cbegin(); file != old.cend(); ++file)
                if (readFile(folder + '/' + file.key()) != file.value()) return false;
            return Disk::files(disk.path()) == files;
        };

        const QString told = QStringLiteral("磁盘空间不足，模型目录未能保存。");
        s.launch().runDesktop();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), told);
        QVERIFY(unchanged());
        s.launch().terminal();
        s.launch().answerFolder(QUrl::fromLocalFile(project));
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QCOMPARE(s.notice(), told);
        QVERIFY(unchanged());

        QString script;
        const auto terminal = [&]() -> QCoro::Task<> {
            try {
                co_await Launcher::launch(folder, project);
            } catch (const Issue &issue) {
                script = issue.text;
            }
        };
        QCoro::waitFor(terminal());
        QCOMPARE(script, QStringLiteral("磁盘空间不足，终端启动脚本未能保存。"));
        QVERIFY(unchanged());
        QVERIFY(!QFileInfo::exists(machine.desktopLog()));
        QVERIFY(!QFileInfo::exists(machine.terminalLog()));
    }

    // A sign-out on a full disk with the keyring locked: the profile id it must remember cannot
    // be written; the preferences file keeps its bytes, the notice says both, and the id held in
    // memory reaches the file at the next start once there is room.
    void signOutOnFullDisk()
    {
        Keyring keyring;
        QVERIFY2(keyring.ready(), keyring.error().constData());
        DISK(disk);
        Homes homes(disk);
        const QString file = disk.path("config/Lumora/preferences.json");
        QVERIFY(writeFile(file, R"({"theme": "dark"})", false));
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QString profile = s.profile();
        Launcher::save(QStringLiteral("lt_kept_by_a_locked_keyring"), profile);
        QVERIFY2(keyring.lock(), keyring.error().constData());
        QVERIFY(disk.fill());
        const QStringList files = Disk::files(disk.path());
        const QByteArray ledger = readFile(s.ledger().path());

        QCoro::waitFor(s.signOut());
        QVERIFY(!s.isSigned());
        QCOMPARE(s.notice(),
                 QStringLiteral("已退出登录，但钥匙串已锁定，本机的 Codex 启动凭证未能删除。") +
                     preferencesFull);
        QCOMPARE(readFile(file), R"({"theme": "dark"})");
        QCOMPARE(readFile(s.ledger().path()), ledger);
        QCOMPARE(Disk::files(disk.path()), files);

        disk.free();
        Session next(relay.base());
        QVERIFY(!next.failed());
        QCOMPARE(QJsonDocument::fromJson(readFile(file)).object(),
                 (QJsonObject{{"theme", "dark"}, {"profilesToClear", QJsonArray{profile}}}));
    }

    // An export on a full disk says it failed, never "已导出", and leaves the file the user
    // chose as it was; with room again it writes.
    void exportOnFullDisk()
    {
        DISK(disk);
        Homes homes(disk);
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        Export exporter;
        exporter.setSession(&s);
        QVERIFY(exporter.ready());
        const QString file = disk.path("exports/usage.csv");
        QVERIFY(writeFile(file, "an,older,export\n", false));
        QVERIFY(disk.fill());
        const QStringList files = Disk::files(disk.path());

        exporter.write(file);
        QVERIFY(exporter.failed());
        QCOMPARE(exporter.result(), QStringLiteral("导出失败：磁盘空间不足，文件未写入。"));
        QCOMPARE(readFile(file), "an,older,export\n");
        QCOMPARE(Disk::files(disk.path()), files);

        disk.free();
        exporter.write(file);
        QVERIFY2(!exporter.failed(), qPrintable(exporter.result()));
        QVERIFY(exporter.result().startsWith(Texts::Ui::exported));
        QCOMPARE(csvRows(file).size(), qsizetype(s.ledger().entries().size()) + 1);
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
