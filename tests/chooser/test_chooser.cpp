// The project folder of a terminal launch, chosen as a person would from the home page's "终端":
// with the real xdg-desktop-portal and a FileChooser backend of this test's own on the session
// bus, the desktop's chooser is asked for with our accept label and the folder it returns is the
// one launched; where no portal serves one, our own dialog comes, in Chinese, and launches in the
// folder it shows. The real window, session, development relay and Codex CLI; the terminal only
// records what it was handed.
#include "launcher/Discovery.h"
#include "session/Session.h"
#include "session/Texts.h"
#include "tests/support/Codex.h"
#include "tests/support/DesktopPortal.h"
#include "tests/support/Drive.h"
#include "tests/support/FileChooser.h"
#include "tests/support/Files.h"
#include "tests/support/Relay.h"
#include "tests/support/Scene.h"
#include "ui/Shell.h"
#include "ui/window/Chooser.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

class TestChooser : public QObject, public Scene
{
    Q_OBJECT

private:
    QTemporaryDir scratch{QDir::currentPath() + QStringLiteral("/scratch-XXXXXX")};
    QString at(const QString &relative) const { return scratch.filePath(relative); }
    Relay relay;
    QQmlEngine engine;
    FileChooser backend;
    DesktopPortal portal;
    std::unique_ptr<Session> session;
    std::unique_ptr<QQuickWindow> window;
    QQuickWindow *view() const override { return window.get(); }

    // The main window, signed in as demo, on its home page.
    void openHome()
    {
        session = std::make_unique<Session>(relay.base());
        openMain(engine, *session, window, false);
        QVERIFY(signInAs(*session, QStringLiteral("demo"), QStringLiteral("demo1234")));
        QTRY_VERIFY(shown(find("terminalButton")));
        QTRY_VERIFY(find("terminalButton")->isEnabled());
    }

    // The folder the terminal launch entered: the "cd" line of the script the terminal got.
    QString launchedIn()
    {
        const QString profile = Launcher::folder(session->profile());
        if (readFile(at("terminal.log")) != "-e\n" + QFile::encodeName(profile) + "/Open.command\n")
            return QStringLiteral("<terminal got: %1>")
                .arg(QString::fromUtf8(readFile(at("terminal.log"))));
        const QStringList lines =
            QString::fromUtf8(readFile(profile + QStringLiteral("/Open.command"))).split(u'\n');
        return lines.value(2);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        Shell::applyLook();
        Shell::prepare(&engine);
        qputenv("XDG_DATA_HOME", QFile::encodeName(at("data")));
        // Preferences of the test's own, emptied after each test: a launch makes its folder a
        // recent one, and with one "终端" offers a menu before the chooser.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(at("config")));
        Launcher::places() = {at("root"), at("home"), qEnvironmentVariable("LUMORA_BIN")};
        linkCodex(at("root"));
        recordingTerminal(at("terminal"), at("terminal.log"));

        // The backend first, then the portal that finds it through its .portal file.
        portal.serve(&backend, QStringLiteral("lumoratest"), FileChooser::interface, at("portals"));
        QVERIFY(QDir().mkpath(at("no-portals")));

        // What our own dialog starts in: folders to pick from, and what it does not list.
        for (const char *folder : {"projects/alpha", "projects/beta 10/inner", "projects/beta 2",
                                   "projects/.hidden", "a project's \"home\" folder"})
            QVERIFY(QDir().mkpath(at(QString::fromUtf8(folder))));
        QVERIFY(writeFile(at("projects/notes.txt"), "a file, not a folder\n", false));
    }

    void cleanupTestCase()
    {
        QVERIFY(portal.stop());
        portal.withdraw();
    }

    void cleanup()
    {
        window.reset();
        session.reset();
        QFile::remove(at("terminal.log"));
        QVERIFY(QDir(at("config")).removeRecursively());
    }

    // The desktop's chooser: what reaches it, and what comes of its answer.
    void desktopChooser_data()
    {
        QTest::addColumn<QString>("answer"); // empty: the user cancels
        QTest::newRow("a folder chosen") << at("a project's \"home\" folder");
        QTest::newRow("cancelled") << QString();
    }
    void desktopChooser()
    {
        QFETCH(QString, answer);
        portal.start(at("portals"));
        backend.asked.clear();
        backend.answer = answer;
        openHome();
        session->setNotice(QStringLiteral("之前的提示"));
        const int launches = relay.count("/launch");
        QSignalSpy answered(find<Chooser>("chooser"), &Chooser::answered);

        click("terminalButton");
        QVERIFY(answered.wait(20000));
        QCOMPARE(backend.asked.size(), 1);
        const FileChooser::Asked &asked = backend.asked.constFirst();
        QCOMPARE(asked.method, QStringLiteral("OpenFile"));
        QCOMPARE(asked.options.value("accept_label").toString(), Texts::Session::folderAccept);
        QCOMPARE(asked.options.value("directory").toBool(), true);
        QCOMPARE(asked.options.value("modal").toBool(), true);
        QCOMPARE(asked.options.value("multiple", false).toBool(), false);
        QCOMPARE(asked.title, QString());
        QCOMPARE(asked.parent, QStringLiteral("x11:") + QString::number(window->winId(), 16));
        // Ours never came.
        QCOMPARE(find<QObject>("folders"), nullptr);

        if (answer.isEmpty()) {
            QCOMPARE(answered.constFirst().constFirst().toUrl(), QUrl());
            QVERIFY(!session->busy());
            QCOMPARE(session->notice(), QStringLiteral("之前的提示"));
            QCOMPARE(relay.count("/launch"), launches);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!session->busy(), 60000);
        QVERIFY2(!session->failed(), qPrintable(session->notice()));
        // The terminal is started detached: its record may come a moment after the notice.
        QTRY_COMPARE(launchedIn(), QStringLiteral("cd ") + Launcher::quoted(answer));
    }

    // Our own dialog where no portal serves a chooser: Chinese, and it launches in the folder
    // it shows, not in one of those it lists.
    void ownChooser_data()
    {
        QTest::addColumn<QString>("portals"); // empty: no portal on the bus at all
        QTest::newRow("a portal without a chooser") << at("no-portals");
        QTest::newRow("no portal on the bus") << QString();
    }
    void ownChooser()
    {
        QFETCH(QString, portals);
        if (portals.isEmpty())
            QVERIFY(portal.stop());
        else
            portal.start(portals);
        backend.asked.clear();
        openHome();
        auto *chooser = find<Chooser>("chooser");
        QVERIFY(chooser);
        if (portals.isEmpty()) chooser->setPortal(QStringLiteral("org.lumora.test.NoPortal"));
        chooser->setStart(at("projects"));

        click("terminalButton");
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = find<QObject>("folders")));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(backend.asked.size(), 0);

        QCOMPARE(text("folderShown"), at("projects"));
        const QString gallery = qEnvironmentVariable("LUMORA_GALLERY");
        const bool pictures = !gallery.isEmpty() && portals.isEmpty();
        if (pictures) {
            QVERIFY(QDir().mkpath(gallery));
            QVERIFY(QQuickTest::qWaitForPolish(window.get()));
            QVERIFY(window->grabWindow().save(gallery + QStringLiteral("/folder-chooser.png")));
        }
        QCOMPARE(chooser->folders(), (QStringList{"alpha", "beta 2", "beta 10"}));
        // Every word on it is ours, in Chinese: no label of Qt's own dialogs.
        QStringList words;
        for (QQuickItem *item : dialog->findChildren<QQuickItem *>()) {
            if (!item->inherits("QQuickText") || !shown(item)) continue;
            const QString t = item->property("text").toString();
            if (t.size() == 1 && t.at(0).category() == QChar::Other_PrivateUse) continue; // glyph
            if (t == at("projects") || chooser->folders().contains(t)) continue;
            words += t;
        }
        words.sort();
        QCOMPARE(words, (QStringList{"上一级", "取消", "在此启动 Codex"}));

        // Into "beta 10", whose folder "inner" is listed: the launch is in "beta 10".
        QQuickItem *row = find("folderRow2");
        QVERIFY(row);
        QCOMPARE(row->property("modelData").toString(), QStringLiteral("beta 10"));
        click(row);
        QTRY_COMPARE(text("folderShown"), at("projects/beta 10"));
        QTRY_COMPARE(chooser->folders(), QStringList{"inner"});

        if (pictures) {
            QVERIFY(QQuickTest::qWaitForPolish(window.get()));
            QVERIFY(
                window->grabWindow().save(gallery + QStringLiteral("/folder-chooser-inside.png")));
        }

        QSignalSpy answered(chooser, &Chooser::answered);
        click("folderAccept");
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered.constFirst().constFirst().toUrl(),
                 QUrl::fromLocalFile(at("projects/beta 10")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!session->busy(), 60000);
        QVERIFY2(!session->failed(), qPrintable(session->notice()));
        // The terminal is started detached: its record may come a moment after the notice.
        QTRY_COMPARE(launchedIn(),
                     QStringLiteral("cd ") + Launcher::quoted(at("projects/beta 10")));
    }

    // Our own dialog by keyboard alone: its folders are one stop of
    // Tab with the arrow keys inside and Return going into the folder marked; "上一级" by Return;
    // Escape cancels and gives the keyboard back to "终端"; Return on the dialog itself takes the
    // folder shown.
    void ownChooserByKeys()
    {
        QVERIFY(portal.stop());
        openHome();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto *chooser = find<Chooser>("chooser");
        chooser->setPortal(QStringLiteral("org.lumora.test.NoPortal"));
        chooser->setStart(at("projects"));
        const auto focusedName = [this] {
            return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString();
        };
        const auto tabTo = [&](const QString &name) {
            for (int i = 0; i < 60 && focusedName() != name; ++i)
                QTest::keyClick(window.get(), Qt::Key_Tab);
            return focusedName() == name;
        };

        QVERIFY(tabTo("terminalButton"));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = find<QObject>("folders")));
        QTRY_VERIFY(dialog->property("opened").toBool());
        // The list is one stop: the first folder is marked when it gets the keyboard.
        QVERIFY2(tabTo("folderRow0"), qPrintable(focusedName()));
        QTest::keyClick(window.get(), Qt::Key_Down);
        QTest::keyClick(window.get(), Qt::Key_Down);
        QTRY_COMPARE(focusedName(), QStringLiteral("folderRow2"));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_COMPARE(text("folderShown"), at("projects/beta 10"));
        QTRY_COMPARE(chooser->folders(), QStringList{"inner"});
        QVERIFY(dialog->property("opened").toBool());
        QVERIFY(tabTo("folderUp"));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_COMPARE(text("folderShown"), at("projects"));

        QSignalSpy answered(chooser, &Chooser::answered);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered.takeFirst().constFirst().toUrl(), QUrl());
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(focusedName(), QStringLiteral("terminalButton"));

        const int launches = relay.count("/launch");
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered.constFirst().constFirst().toUrl(), QUrl::fromLocalFile(at("projects")));
        QTRY_VERIFY_WITH_TIMEOUT(!session->busy(), 60000);
        QVERIFY2(!session->failed(), qPrintable(session->notice()));
        QCOMPARE(relay.count("/launch"), launches + 1);
        QTRY_COMPARE(launchedIn(), QStringLiteral("cd ") + Launcher::quoted(at("projects")));
    }
};

QTEST_MAIN(TestChooser)
#include "test_chooser.moc"
