// The recent project folders of the terminal launches: the rule (order, the cap of five, one
// list per profile, one entry per folder, a folder gone, a name that is not UTF-8) as a table
// against a scratch preferences file read back with a JSON parser; and launches through the
// session against the development relay, where the terminal hands the script to the real zsh
// and a recorder in the Codex tool's place notes the folder it was started in.
#include "launcher/Store.h"
#include "session/Recent.h"
#include "tests/session/SessionFixture.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Fixture;

namespace {

const QString profileA = QStringLiteral("0123456789abcdef01234567");
const QString profileB = QStringLiteral("fedcba9876543210fedcba98");

QJsonObject parsed(const QString &path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(readFile(path), &error);
    if (error.error != QJsonParseError::NoError) qWarning() << path << error.errorString();
    return document.object();
}

QStringList strings(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue one : value.toArray())
        out.append(one.toString());
    return out;
}

} // namespace

class TestSessionRecent : public SessionTest
{
    Q_OBJECT

private slots:
    // Each step launches in a folder for a profile ("A:name" or "B:name"), or, as "-name",
    // removes that folder from the disk. Folders are named relative to a scratch folder; "é"
    // stands for a folder whose name holds the byte 0xE9 (not UTF-8), handed over as a chooser
    // gives it. The lists are what each profile then offers, the most recent first, and what
    // the file keeps.
    void rule_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("a");
        QTest::addColumn<QStringList>("b");

        QTest::newRow("most recent first") << QStringList{"A:one", "A:two", "A:three"}
                                           << QStringList{"three", "two", "one"} << QStringList();
        QTest::newRow("five at most")
            << QStringList{"A:1", "A:2", "A:3", "A:4", "A:5", "A:6", "A:7"}
            << QStringList{"7", "6", "5", "4", "3"} << QStringList();
        QTest::newRow("launched again: to the front, once")
            << QStringList{"A:one", "A:two", "A:three", "A:one"}
            << QStringList{"one", "three", "two"} << QStringList();
        QTest::newRow("the same folder spelt otherwise")
            << QStringList{"A:one", "A:two", "A:one/", "A:./two/../one"}
            << QStringList{"one", "two"} << QStringList();
        QTest::newRow("one list per profile")
            << QStringList{"A:one", "B:two", "A:three", "B:one"} << QStringList{"three", "one"}
            << QStringList{"one", "two"};
        QTest::newRow("a folder gone is dropped when offered")
            << QStringList{"A:one", "A:two", "A:three", "B:two", "-two"}
            << QStringList{"three", "one"} << QStringList();
        QTest::newRow("the sixth comes back once one is gone")
            << QStringList{"A:1", "A:2", "A:3", "A:4", "A:5", "A:6", "-4"}
            << QStringList{"6", "5", "3", "2"} << QStringList();
        QTest::newRow("a name that is not UTF-8 is never kept")
            << QStringList{"A:one", "A:é", "B:é"} << QStringList{"one"} << QStringList();
        QTest::newRow("a relative path is never kept")
            << QStringList{"A:one", "A:@relative"} << QStringList{"one"} << QStringList();
    }

    void rule()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, a);
        QFETCH(QStringList, b);

        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString file = scratch.filePath("config/Lumora/preferences.json");
        const QString root = scratch.filePath("projects");
        const QByteArray native = QFile::encodeName(root) + "/caf\xe9";
        Recent recent(file);
        for (const QString &step : steps) {
            const QString name = step.mid(step.startsWith(u'-') ? 1 : 2);
            QString folder = root + u'/' + name;
            if (name == QStringLiteral("é")) {
                QVERIFY(QDir().mkpath(root));
                QVERIFY(::mkdir(native.constData(), 0700) == 0 || errno == EEXIST);
                folder = QUrl::fromEncoded("file://" + native.toPercentEncoding("/")).toLocalFile();
                QVERIFY(folder.contains(QChar::ReplacementCharacter));
            } else if (name == QStringLiteral("@relative")) {
                folder = QStringLiteral("relative/folder");
            } else {
                QVERIFY(QDir().mkpath(folder));
            }
            if (step.startsWith(u'-')) {
                QVERIFY(QDir(folder).removeRecursively());
                continue;
            }
            recent.remember(step.startsWith(QStringLiteral("A:")) ? profileA : profileB, folder);
        }
        const auto paths = [&root](const QStringList &names) {
            QStringList out;
            for (const QString &name : names)
                out.append(root + u'/' + name);
            return out;
        };

        QCOMPARE(recent.offered(profileA), paths(a));
        QCOMPARE(recent.offered(profileB), paths(b));
        // What is offered is what the file now keeps: the folders gone are out of it too.
        const QJsonObject kept = parsed(file).value("recentFolders").toObject();
        QCOMPARE(strings(kept.value(profileA)), paths(a));
        QCOMPARE(strings(kept.value(profileB)), paths(b));
        QCOMPARE(kept.keys().size(), int(!a.isEmpty()) + int(!b.isEmpty()));
        QVERIFY(!readFile(file).contains("caf"));
        ::rmdir(native.constData());
    }

    // The file is the user's: what this version does not know stays, another program's member
    // of the same name is read only as far as it makes sense, and the file stays 0600.
    void fileKeepsTheRest()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString file = scratch.filePath("preferences.json");
        const QString one = scratch.filePath("one");
        const QString two = scratch.filePath("two");
        QVERIFY(QDir().mkpath(one) && QDir().mkpath(two));
        QVERIFY(writeFile(
            file,
            QJsonDocument(
                QJsonObject{{"notifications", false},
                            {"future", QJsonObject{{"x", 1}}},
                            {"recentFolders", QJsonObject{{profileB, QJsonArray{two, 7, "rel"}},
                                                          {"by hand", "anything"}}}})
                .toJson(),
            false));
        Recent recent(file);
        QSignalSpy changed(&recent, &Recent::changed);
        QCOMPARE(recent.kept(profileB), QStringList{two});
        QVERIFY(recent.remember(profileA, one).has_value());
        QCOMPARE(changed.size(), 1);
        // Launched again where it already stands first: nothing to write.
        QVERIFY(!recent.remember(profileA, one).has_value());
        QCOMPARE(changed.size(), 1);

        const QJsonObject back = parsed(file);
        QCOMPARE(back.value("notifications"), QJsonValue(false));
        QCOMPARE(back.value("future"), QJsonValue(QJsonObject{{"x", 1}}));
        const QJsonObject kept = back.value("recentFolders").toObject();
        QCOMPARE(strings(kept.value(profileA)), QStringList{one});
        QCOMPARE(kept.value(profileB), QJsonValue(QJsonArray{two, 7, "rel"}));
        QCOMPARE(kept.value("by hand"), QJsonValue("anything"));
        QCOMPARE(QFileInfo(file).permissions() & 0x0077, QFileDevice::Permissions());
    }

    // Launched through the session: the chooser's folders become the recent ones, a recent one
    // starts the terminal script there, a folder gone since the menu showed it is dropped with a
    // notice before the relay grants anything, and a name that is not UTF-8 is refused as the
    // chooser's answer is and never kept. The file holds folders and nothing of the token.
    void launchFromRecent()
    {
        Machine machine;
        machine.install();
        if (QTest::currentTestFailed()) return;
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(machine.at("config")));
        const auto back = qScopeGuard([&config] { qputenv("XDG_CONFIG_HOME", config); });
        const QString file = Preferences::file();
        QVERIFY(file.startsWith(machine.at("config")));

        // The terminal hands the script to zsh, as a terminal window would; in the Codex tool's
        // place, a recorder of the folder it runs in and its home (the model templates it is
        // asked for first are not there, and the catalog is built without them).
        QVERIFY(writeFile(machine.at("terminal"),
                          "#!/bin/sh\n[ \"$1\" = -e ] && shift\nexec /bin/zsh \"$@\"\n", true));
        const QString record = machine.at("record");
        const QString tool = machine.at("root/usr/local/bin/codex");
        QVERIFY(QFile::remove(tool));
        QVERIFY(writeFile(tool,
                          "#!/bin/sh\n[ \"$1\" = debug ] && exit 1\nprintf '%s\\n' \"$(pwd -P)\" "
                          "\"$CODEX_HOME\" > '" +
                              QFile::encodeName(record) + ".part'\nmv '" +
                              QFile::encodeName(record) + ".part' '" + QFile::encodeName(record) +
                              "'\n",
                          true));
        const auto ranIn = [&record]() -> QString {
            if (!QTest::qWaitFor([&record] { return QFileInfo::exists(record); }, 20000))
                return QStringLiteral("(not run)");
            QString first = QString::fromUtf8(readFile(record)).section(u'\n', 0, 0);
            QFile::remove(record);
            return first;
        };

        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QString one = QFileInfo(machine.at("project one")).absoluteFilePath();
        const QString two = machine.at("it's two");
        QVERIFY(QDir().mkpath(one) && QDir().mkpath(two));
        const auto launched = [&s] {
            return QTest::qWaitFor([&s] { return !s.busy(); }, 60000) && !s.failed() &&
                   s.notice() == QStringLiteral("启动请求已发送。请新建对话并在使用记录核对记录。");
        };
        QVERIFY(s.launch().recentFolders().isEmpty());

        // Two folders from the chooser.
        for (const QString &folder : {one, two}) {
            s.launch().terminal();
            s.launch().answerFolder(QUrl::fromLocalFile(folder));
            QVERIFY2(launched(), qPrintable(s.notice()));
            QCOMPARE(ranIn(), QFileInfo(folder).canonicalFilePath());
        }
        QCOMPARE(s.launch().recentFolders(), (QStringList{two, one}));

        // The older one from the list: the script runs there, and it is the most recent now.
        s.launch().terminalIn(s.launch().recentFolders().at(1));
        QVERIFY2(launched(), qPrintable(s.notice()));
        QCOMPARE(ranIn(), QFileInfo(one).canonicalFilePath());
        QCOMPARE(s.launch().recentFolders(), (QStringList{one, two}));
        QCOMPARE(relay.count("/launch"), 3);

        // Gone between the menu and the click: no grant, the notice, and out of the list.
        QVERIFY(QDir(two).removeRecursively());
        s.launch().terminalIn(two);
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), QStringLiteral("文件夹“it's two”已不存在，已从最近使用中移除。"));
        QCOMPARE(relay.count("/launch"), 3);
        QCOMPARE(s.launch().recent().kept(s.profile()), QStringList{one});

        // A name that is not UTF-8: refused as the chooser's answer is, and not kept.
        const QByteArray native = QFile::encodeName(machine.scratch.path()) + "/caf\xe9";
        QVERIFY(::mkdir(native.constData(), 0700) == 0);
        const auto remove = qScopeGuard([&native] { ::rmdir(native.constData()); });
        s.launch().terminalIn(
            QUrl::fromEncoded("file://" + native.toPercentEncoding("/")).toLocalFile());
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QCOMPARE(s.notice(), QStringLiteral("无法使用该文件夹：名称不是有效的 UTF-8。"));
        QCOMPARE(relay.count("/launch"), 3);
        QCOMPARE(s.launch().recentFolders(), QStringList{one});

        // What the file keeps: this profile's one folder, never a token.
        const QJsonObject kept = parsed(file).value("recentFolders").toObject();
        QCOMPARE(kept.keys(), QStringList{s.profile()});
        QCOMPARE(strings(kept.value(s.profile())), QStringList{one});
        const auto token = Store::lookup(s.profile().toStdString());
        QVERIFY(token.has_value());
        QVERIFY(!readFile(file).contains(QByteArray::fromStdString(*token)));
        QVERIFY(!readFile(file).contains("lt_"));

        // Signed out, nothing is offered and nothing launches.
        QCoro::waitFor(s.signOut());
        QVERIFY(s.launch().recentFolders().isEmpty());
        s.launch().terminalIn(one);
        QVERIFY(!s.busy());
    }
};

QTEST_GUILESS_MAIN(TestSessionRecent)
#include "test_session_recent.moc"
