// Lumora as a citizen of the Linux desktop. The autostart entry as the desktop reads it (GLib's
// own parser); --help and --version of the built program with no display and no Qt GUI library
// mapped; the real program, one per session bus: a second start shows the first one's window and
// ends, a start in the background under a tray shows none (and one without a tray waits for it,
// then shows its window), and the tray menu's "登录时启动" writes and removes the autostart entry.
// Last, the shell in this process against the development relay, with a notification server of
// the test's own on the session bus: it receives exactly the crossings of a scripted sequence of
// account records, and invoking the action of one shows the wallet page; and the credit's
// forecast, told once per period across a restart and again after a redeem or a new period.
#include "app/Instance.h"
#include "app/LumoraApp.h"
#include "app/Notifier.h"
#include "app/Texts.h"
#include "launcher/Kept.h"
#include "service/Gateway.h"
#include "session/Autostart.h"
#include "session/Formats.h"
#include "session/Moment.h"
#include "session/Preferences.h"
#include "session/Session.h"
#include "tests/support/Drive.h"
#include "tests/support/Files.h"
#include "tests/support/Processes.h"
#include "tests/support/Relay.h"
#include "tests/support/Windows.h"
#include "ui/Switches.h"
#include "ui/Texts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <memory>

namespace {

// The visible windows named "Lumora" of process `pid`.
QStringList windowsOf(qint64 pid)
{
    QStringList ids;
    for (const QString &id : outputOf(QStringLiteral("xdotool"),
                                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--pid"), QString::number(pid),
                                       QStringLiteral("--name"), QStringLiteral("^Lumora$")})
                                 .split(u'\n', Qt::SkipEmptyParts))
        ids += id;
    return ids;
}

// The process that a window of shownWindows() belongs to, as the window says (_NET_WM_PID).
qint64 pidOf(const QString &window)
{
    const QString id = window.section(u' ', 0, 0);
    const QString said = outputOf(QStringLiteral("xprop"),
                                  {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_PID")});
    return said.section(u'=', 1).trimmed().toLongLong();
}

// The id and properties of the menu entry labelled `label` in a DBusMenu layout (ia{sv}av).
std::pair<int, QVariantMap> menuEntry(const QDBusArgument &node, const QString &label)
{
    int id = -1;
    QVariantMap properties;
    std::pair<int, QVariantMap> found{-1, {}};
    node.beginStructure();
    node >> id >> properties;
    if (properties.value(QStringLiteral("label")).toString() == label) found = {id, properties};
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        const auto inner = menuEntry(child.variant().value<QDBusArgument>(), label);
        if (found.first < 0) found = inner;
    }
    node.endArray();
    node.endStructure();
    return found;
}

// The tray item's menu of the program that owns `service`, as a host reads and clicks it.
struct Menu
{
    QString service;

    std::pair<int, QVariantMap> entry(const QString &label) const
    {
        QDBusMessage layout = QDBusMessage::createMethodCall(
            service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("GetLayout"));
        layout << 0 << -1 << QStringList();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(layout);
        if (reply.type() != QDBusMessage::ReplyMessage) return {-1, {}};
        return menuEntry(reply.arguments().at(1).value<QDBusArgument>(), label);
    }

    // The checkmark of a checkable entry: 1 on, 0 off, -1 not found.
    int state(const QString &label) const
    {
        const auto [id, properties] = entry(label);
        if (id < 0) return -1;
        return properties.value(QStringLiteral("toggle-state")).toInt();
    }

    bool click(const QString &label) const
    {
        const int id = entry(label).first;
        if (id < 0) return false;
        // A host opens the menu before a click in it.
        QDBusMessage show = QDBusMessage::createMethodCall(service, QStringLiteral("/MenuBar"),
                                                           QStringLiteral("com.canonical.dbusmenu"),
                                                           QStringLiteral("AboutToShow"));
        show << 0;
        QDBusConnection::sessionBus().call(show);
        QDBusMessage click = QDBusMessage::createMethodCall(
            service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("Event"));
        click << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        return QDBusConnection::sessionBus().call(click).type() == QDBusMessage::ReplyMessage;
    }
};

// The StatusNotifierItem that process `pid` registered with the watcher, as "<service>/<path>".
QString itemOf(qint64 pid)
{
    QDBusInterface watch(QStringLiteral("org.kde.StatusNotifierWatcher"),
                         QStringLiteral("/StatusNotifierWatcher"),
                         QStringLiteral("org.kde.StatusNotifierWatcher"));
    for (const QString &item : watch.property("RegisteredStatusNotifierItems").toStringList()) {
        const QString owner = item.left(item.indexOf(u'/'));
        if (QDBusConnection::sessionBus().interface()->servicePid(owner).value() == uint(pid))
            return item;
    }
    return {};
}

// The desktop's notification server, as far as Lumora uses it: it keeps what it is asked to
// show, answers with the capabilities it is given, and reports a chosen action the way a server
// does, on a connection of its own.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown
    {
        uint id;
        uint replaces;
        QString app;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Shown> shown;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};

    ~NotificationServer() override
    {
        if (!connection.isEmpty()) {
            bus.unregisterService(service);
            QDBusConnection::disconnectFromBus(connection);
        }
    }

    // Takes the server's name on a connection of its own, `name`, in place of any other server.
    bool publish(const QString &name = QStringLiteral("notifications"))
    {
        connection = name;
        bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        return bus.registerObject(path, this, QDBusConnection::ExportAllSlots) &&
               bus.interface()->registerService(service,
                                                QDBusConnectionInterface::ReplaceExistingService,
                                                QDBusConnectionInterface::AllowReplacement) ==
                   QDBusConnectionInterface::ServiceRegistered;
    }

    // The user clicks the action `key` of notification `id`; a server on Wayland first sends the
    // compositor's activation `token` for the click.
    void choose(uint id, const QString &key, const QString &token = {})
    {
        if (!token.isEmpty()) {
            QDBusMessage ahead =
                QDBusMessage::createSignal(path, service, QStringLiteral("ActivationToken"));
            ahead << id << token;
            bus.send(ahead);
        }
        QDBusMessage signal =
            QDBusMessage::createSignal(path, service, QStringLiteral("ActionInvoked"));
        signal << id << key;
        bus.send(signal);
    }

    QStringList summaries() const
    {
        QStringList all;
        for (const Shown &one : shown)
            all += one.summary;
        return all;
    }

public slots:
    QStringList GetCapabilities() { return capabilities; }

    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints,
                int timeout)
    {
        Q_UNUSED(timeout);
        const uint id = replaces ? replaces : ++last;
        shown += Shown{id, replaces, app, icon, summary, body, actions, hints};
        return id;
    }

    void CloseNotification(uint) {}

    QString GetServerInformation(QString &vendor, QString &version, QString &spec)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        spec = QStringLiteral("1.2");
        return QStringLiteral("test-notifications");
    }

private:
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    QString connection;
    QDBusConnection bus{QString()};
    uint last = 0;
};

// What GLib makes of a desktop entry's Exec line: the program's arguments (with the field code
// "%%" a launcher turns into "%").
QStringList execOf(const QString &entry)
{
    const QString script = QStringLiteral(
        "import sys\n"
        "from gi.repository import GLib\n"
        "keys = GLib.KeyFile()\n"
        "keys.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)\n"
        "ok, argv = GLib.shell_parse_argv(keys.get_string('Desktop Entry', 'Exec'))\n"
        "print('\\n'.join(a.replace('%%', '%') for a in argv))\n");
    return outputOf(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, entry})
        .split(u'\n', Qt::SkipEmptyParts);
}

QString program()
{
    return qEnvironmentVariable("LUMORA_BIN");
}

} // namespace

class TestCitizen : public QObject
{
    Q_OBJECT

private:
    QProcess watcher; // the desktop's panel, while a test has one

    void stopWatcher()
    {
        if (watcher.state() == QProcess::NotRunning) return;
        watcher.terminate();
        watcher.waitForFinished();
    }

private slots:
    void cleanup() { stopWatcher(); }

    // The entry as the desktop reads it: a valid desktop entry that starts the program (whatever
    // its path holds) with --background, on until it is removed or switched off by hand.
    void autostartEntry()
    {
        QTemporaryDir dir;
        const QString entry = dir.filePath(QStringLiteral("autostart/app.lumora.Lumora.desktop"));
        const QString exe = dir.filePath(QStringLiteral("my \"apps\" $HOME/50%/lumora"));
        QVERIFY(!Autostart::enabled(entry));
        QVERIFY(Autostart::set(true, exe, entry));
        QVERIFY(Autostart::enabled(entry));
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {entry});
        const Ran checked = finishWithin(validate, 30000);
        QVERIFY2(checked.status == 0, checked.out.constData());
        QCOMPARE(execOf(entry), QStringList({exe, QStringLiteral("--background")}));

        // Switched off by hand, the way session settings do.
        QFile file(entry);
        QVERIFY(file.open(QIODevice::Append));
        file.write("Hidden=true\n");
        file.close();
        QVERIFY(!Autostart::enabled(entry));

        QVERIFY(Autostart::set(true, exe, entry));
        QVERIFY(Autostart::enabled(entry));
        QVERIFY(Autostart::set(false, exe, entry));
        QVERIFY(!QFileInfo::exists(entry));
        QVERIFY(Autostart::set(false, exe, entry));
    }

    // --help and --version answer with no display, and map no Qt GUI library (nor the
    // application library) while they do.
    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("says");
        QTest::newRow("--help") << "--help"
                                << QStringList{"用法：lumora [--background]",
                                               "--provider-auth <profile id>", "--background",
                                               "应用程序模式", "--version"};
        QTest::newRow("--version") << "--version" << QStringList{"Lumora 0.4.0\n"};
    }

    void helpAndVersion()
    {
        QFETCH(QString, argument);
        QFETCH(QStringList, says);
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        run.setProcessEnvironment(env);
        run.start(program(), {argument});
        const Ran ran = finishWithin(run, 30000);
        QCOMPARE(ran.status, 0);
        const QString out = QString::fromUtf8(ran.out);
        for (const QString &text : says)
            QVERIFY2(out.contains(text), qPrintable(out));
        // The loader tells what it maps on stderr: libsecret, and nothing of Qt.
        QVERIFY2(ran.err.contains("libsecret-1"), ran.err.left(2000).constData());
        QVERIFY(!ran.err.contains("libQt6"));
        QVERIFY(!ran.err.contains("liblumora-app"));
    }

    // The activation token that comes with a call of org.freedesktop.Application, under the names
    // launchers give it.
    void platformDataToken_data()
    {
        QTest::addColumn<QVariantMap>("platformData");
        QTest::addColumn<QString>("token");
        QTest::newRow("none") << QVariantMap() << QString();
        QTest::newRow("a Wayland launcher")
            << QVariantMap{{"activation-token", "abc_TIME9"}} << "abc_TIME9";
        QTest::newRow("GLib's pair")
            << QVariantMap{{"activation-token", "w"}, {"desktop-startup-id", "x"}} << "w";
        QTest::newRow("an X11 startup id alone")
            << QVariantMap{{"desktop-startup-id", "x_TIME1"}} << "x_TIME1";
        QTest::newRow("an empty token") << QVariantMap{{"activation-token", ""}} << QString();
    }
    void platformDataToken()
    {
        QFETCH(QVariantMap, platformData);
        QFETCH(QString, token);
        QCOMPARE(Instance::tokenOf(platformData), token);
    }

    // One Lumora per session bus: a second start asks the first to show its window, hidden in the
    // tray, and ends; a second start in the background ends and shows nothing; the first's
    // wallet action shows its window too.
    void secondStart()
    {
        QVERIFY(startWatcher(watcher));
        Child first(program());
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!itemOf(first.processId()).isEmpty(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(shownWindows().size(), 1, 15000);
        QCOMPARE(pidOf(shownWindows().constFirst()), first.processId());

        // Into the tray.
        closeByControl(shownWindows().constFirst());
        QTRY_COMPARE(shownWindows().size(), 0);

        QProcess second;
        second.start(program(), {});
        const Ran again = finishWithin(second, 30000);
        QCOMPARE(again.status, 0);
        QCOMPARE(again.out, QByteArray());
        // One window, the first one's.
        QTRY_COMPARE(shownWindows().size(), 1);
        QCOMPARE(pidOf(shownWindows().constFirst()), first.processId());

        closeByControl(shownWindows().constFirst());
        QTRY_COMPARE(shownWindows().size(), 0);
        QProcess background;
        background.start(program(), {QStringLiteral("--background")});
        QCOMPARE(finishWithin(background, 30000).status, 0);
        // The first one answered a later call, so it would have shown the window by now.
        QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("app.lumora.Lumora"), QStringLiteral("/app/lumora/Lumora"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        QCOMPARE(QDBusConnection::sessionBus().call(ping).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(shownWindows().size(), 0);

        // The wallet action, as the notifications' "充值" asks it; an unknown one is refused.
        QDBusMessage unknown = QDBusMessage::createMethodCall(
            QStringLiteral("app.lumora.Lumora"), QStringLiteral("/app/lumora/Lumora"),
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
        unknown << QStringLiteral("nothing") << QVariantList() << QVariantMap();
        QCOMPARE(QDBusConnection::sessionBus().call(unknown).type(), QDBusMessage::ErrorMessage);
        QCOMPARE(shownWindows().size(), 0);
        QDBusMessage wallet = unknown;
        wallet.setArguments({QStringLiteral("wallet"), QVariantList(), QVariantMap()});
        QCOMPARE(QDBusConnection::sessionBus().call(wallet).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(shownWindows().size(), 1);
        QCOMPARE(pidOf(shownWindows().constFirst()), first.processId());
        QCOMPARE(first.state(), QProcess::Running);
    }

    // A start in the background under a tray shows no window and lives in the tray, whose menu
    // turns the start at login on and off: the autostart entry appears and goes, and the menu
    // shows what the file says.
    void backgroundUnderTray()
    {
        QVERIFY(startWatcher(watcher));
        const QString entry = Autostart::file();
        QFile::remove(entry);
        Child lumora(program(), {QStringLiteral("--background")});
        QVERIFY(lumora.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!itemOf(lumora.processId()).isEmpty(), 15000);
        const QString item = itemOf(lumora.processId());
        const Menu menu{item.left(item.indexOf(u'/'))};
        QTRY_COMPARE(menu.state(Texts::Ui::startAtLogin), 0);
        QCOMPARE(menu.state(Texts::Ui::creditAlerts), 1);
        QCOMPARE(shownWindows().size(), 0);

        QVERIFY(menu.click(Texts::Ui::startAtLogin));
        QTRY_VERIFY(QFileInfo::exists(entry));
        QCOMPARE(execOf(entry), QStringList({QFileInfo(program()).canonicalFilePath(),
                                             QStringLiteral("--background")}));
        QTRY_COMPARE(menu.state(Texts::Ui::startAtLogin), 1);

        // Removed by hand: the menu reads the file again when it opens.
        QVERIFY(QFile::remove(entry));
        QDBusMessage show = QDBusMessage::createMethodCall(menu.service, QStringLiteral("/MenuBar"),
                                                           QStringLiteral("com.canonical.dbusmenu"),
                                                           QStringLiteral("AboutToShow"));
        show << 0;
        QDBusConnection::sessionBus().call(show);
        QTRY_COMPARE(menu.state(Texts::Ui::startAtLogin), 0);
        QVERIFY(menu.click(Texts::Ui::startAtLogin));
        QTRY_VERIFY(QFileInfo::exists(entry));
        QVERIFY(menu.click(Texts::Ui::startAtLogin));
        QTRY_VERIFY(!QFileInfo::exists(entry));
        QCOMPARE(shownWindows().size(), 0);
    }

    // "保持登录" at login: after a sign-in kept with the switch on, the program started in the
    // background under a tray (as the autostart entry starts it) is signed in with no password
    // and no window, having sent the relay one account request with the kept token; once the relay
    // has refused that token, the next such start deletes it and stays signed out. The token is
    // never on the program's output.
    void keptSignInAtLogin()
    {
        Relay relay;
        QTemporaryDir config;
        // The user's own settings, which name this relay; the switch is kept beside them.
        QVERIFY(writeFile(config.filePath("Lumora/lumora.conf"),
                          "RelayEndpoint=" + relay.base().toUtf8() + "\n"));
        const QByteArray earlier = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_CONFIG_HOME", earlier);
            Kept::erase();
        });
        QString token;
        {
            Session first(relay.base());
            first.keep()->setOn(true);
            QVERIFY(signInAs(first, QStringLiteral("demo"), QStringLiteral("demo1234")));
            token = first.api().access;
        }
        QVERIFY(!token.isEmpty());
        QVERIFY(startWatcher(watcher));

        // Started at login, into the tray, whose menu shows the signed-in entries.
        const qsizetype before = relay.log().size();
        QProcess lumora;
        lumora.setProcessChannelMode(QProcess::MergedChannels);
        lumora.start(program(), {QStringLiteral("--background")});
        QVERIFY(lumora.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!itemOf(lumora.processId()).isEmpty(), 15000);
        QString item = itemOf(lumora.processId());
        Menu menu{item.left(item.indexOf(u'/'))};
        QTRY_VERIFY_WITH_TIMEOUT(menu.entry(QStringLiteral("启动 Codex")).first >= 0, 15000);
        QCOMPARE(shownWindows().size(), 0);
        const QJsonArray log = relay.log();
        QList<QString> paths;
        for (qsizetype i = before; i < log.size(); ++i) {
            const QJsonObject request = log.at(i).toObject();
            paths += request.value("path").toString();
            QCOMPARE(request.value("headers").toObject().value("authorization").toString(),
                     QStringLiteral("Bearer ") + token);
        }
        QCOMPARE(paths, QList<QString>{QStringLiteral("/me")});
        lumora.terminate();
        QVERIFY(lumora.waitForFinished(15000));
        QVERIFY(!lumora.readAll().contains(token.toUtf8()));

        // The relay ends the sign-in meanwhile: the next start deletes the kept one.
        QCOMPARE(relay.control("expire", {{"name", "demo"}}).value("expired").toInt(), 1);
        lumora.start(program(), {QStringLiteral("--background")});
        QVERIFY(lumora.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!itemOf(lumora.processId()).isEmpty(), 15000);
        item = itemOf(lumora.processId());
        menu = Menu{item.left(item.indexOf(u'/'))};
        std::string kept;
        QTRY_COMPARE_WITH_TIMEOUT(Kept::read(relay.base().toStdString(), kept),
                                  Store::Found::Nothing, 15000);
        QVERIFY(menu.entry(QStringLiteral("打开主窗口")).first >= 0);
        QCOMPARE(menu.entry(QStringLiteral("启动 Codex")).first, -1);
        QCOMPARE(shownWindows().size(), 0);
        QCOMPARE(relay.count("/me"), 2);
        QCOMPARE(relay.count("/login"), 1); // the first run's, with the password
        lumora.terminate();
        QVERIFY(lumora.waitForFinished(15000));
        QVERIFY(!lumora.readAll().contains(token.toUtf8()));
    }

    // A panel that comes up after Lumora: the background start waits for it and shows no window.
    // Without one at all the window comes after the wait.
    void backgroundBeforeTray()
    {
        Child late(program(), {QStringLiteral("--background")});
        QVERIFY(late.waitForStarted());
        // Lumora owns its name once it is waiting.
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus()
                                     .interface()
                                     ->isServiceRegistered(QStringLiteral("app.lumora.Lumora"))
                                     .value(),
                                 15000);
        QVERIFY(startWatcher(watcher));
        QTRY_VERIFY_WITH_TIMEOUT(!itemOf(late.processId()).isEmpty(), 15000);
        QCOMPARE(shownWindows().size(), 0);
        late.terminate();
        QVERIFY(late.waitForFinished(10000));
        stopWatcher();

        QTRY_VERIFY(!QDBusConnection::sessionBus()
                         .interface()
                         ->isServiceRegistered(QStringLiteral("app.lumora.Lumora"))
                         .value());
        Child alone(program(), {QStringLiteral("--background")});
        QVERIFY(alone.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(windowsOf(alone.processId()).size(), 1, 30000);
    }

    // The same switches in the main window, for desktops without a tray: the small menu beside
    // the account's name writes the autostart entry and the alerts' preference.
    void windowMenu()
    {
        Relay relay;
        LumoraApp app(std::make_unique<Session>(relay.base()));
        QVERIFY(signInAs(app.session(), "demo", "demo1234"));
        app.showWindow();
        QQuickWindow *window = app.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The signed-in layout has come in.
        QTRY_VERIFY(!window->findChild<QQuickItem *>("welcome")->isVisible());
        const auto click = [window](const char *name) {
            auto *item = window->findChild<QQuickItem *>(QString::fromLatin1(name));
            if (!item) return false;
            if (!QTest::qWaitFor([item] { return item->isVisible() && item->width() > 0; }))
                return false;
            QQuickTest::qWaitForPolish(window);
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
            return true;
        };
        const QString entry = Autostart::file();
        QFile::remove(entry);
        Preferences preferences;
        QVERIFY(preferences.alerts());

        QVERIFY(click("accountMenuButton"));
        QVERIFY(click("startAtLoginItem"));
        QTRY_VERIFY(QFileInfo::exists(entry));
        QCOMPARE(execOf(entry), QStringList({QCoreApplication::applicationFilePath(),
                                             QStringLiteral("--background")}));
        QTRY_VERIFY(!window->findChild<QQuickItem *>("startAtLoginItem")->isVisible());
        QVERIFY(click("accountMenuButton"));
        QTRY_VERIFY(
            window->findChild<QQuickItem *>("startAtLoginItem")->property("checked").toBool());
        // A picture of the open menu, both on, for a person to look at.
        const QString gallery = qEnvironmentVariable("LUMORA_GALLERY");
        if (!gallery.isEmpty() && QDir().mkpath(gallery)) {
            QQuickTest::qWaitForPolish(window);
            window->grabWindow().save(gallery + QStringLiteral("/account-menu.png"));
        }
        QVERIFY(click("alertsItem"));
        QTRY_VERIFY(!preferences.alerts());
        QVERIFY(!Switches::instance()->alerts());

        // And back, the entry removed by hand first: the menu shows what the file says.
        QVERIFY(QFile::remove(entry));
        QTRY_VERIFY(!window->findChild<QQuickItem *>("alertsItem")->isVisible());
        QVERIFY(click("accountMenuButton"));
        QTRY_VERIFY(
            !window->findChild<QQuickItem *>("startAtLoginItem")->property("checked").toBool());
        QVERIFY(!window->findChild<QQuickItem *>("alertsItem")->property("checked").toBool());
        QVERIFY(click("alertsItem"));
        QTRY_VERIFY(preferences.alerts());
        QVERIFY(!QFileInfo::exists(entry));
    }

    // The user's switches whose files cannot be written: a preferences.json broken by hand is
    // left as it is while "余额提醒" holds in memory, an autostart entry that is a symbolic link
    // is neither written through nor replaced; the window's notice says both until each is
    // written again.
    void switchesThatCannotSave()
    {
        Relay relay;
        LumoraApp app(std::make_unique<Session>(relay.base()));
        Session &s = app.session();
        const QString preferences = Preferences::file();
        const QString entry = Autostart::file();
        const QByteArray typo = R"({"notifications": fals)";
        QVERIFY(QDir().mkpath(QFileInfo(preferences).absolutePath()));
        QVERIFY(QDir().mkpath(QFileInfo(entry).absolutePath()));
        QFile::remove(entry);
        QFile broken(preferences);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(typo);
        broken.close();
        QTemporaryDir elsewhere;
        const QString theirs = elsewhere.filePath(QStringLiteral("theirs.desktop"));
        QVERIFY(QFile::link(theirs, entry));

        Switches *switches = Switches::instance();
        switches->setAlerts(false);
        switches->setStartAtLogin(true);
        QVERIFY(!switches->alerts());
        QVERIFY(!switches->startAtLogin());
        QCOMPARE(s.notice(),
                 QStringLiteral("偏好设置文件格式有误，未覆盖它；更改仅在本次运行中有效。"
                                "目标是符号链接，登录时启动项未能保存。"));
        QVERIFY(s.failed());
        QFile again(preferences);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), typo);
        QVERIFY(QFileInfo(entry).isSymLink());
        QVERIFY(!QFileInfo::exists(theirs));

        // As the window shows it, for a person to look at.
        app.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        const QString gallery = qEnvironmentVariable("LUMORA_GALLERY");
        if (!gallery.isEmpty() && QDir().mkpath(gallery)) {
            QQuickTest::qWaitForPolish(app.window());
            app.window()->grabWindow().save(gallery + QStringLiteral("/unsaved-notice.png"));
        }

        // Mended: the next change of each writes it, and its line goes.
        QVERIFY(QFile::remove(entry));
        QVERIFY(QFile::remove(preferences));
        switches->setAlerts(true);
        QCOMPARE(s.notice(), QStringLiteral("目标是符号链接，登录时启动项未能保存。"));
        switches->setStartAtLogin(false);
        QCOMPARE(s.notice(), QString());
        QVERIFY(!s.failed());
        QVERIFY(switches->alerts());
        app.window()->hide();
    }

    // The shell in this process, signed in to the development relay, polling quickly: the test's
    // notification server receives exactly the crossings of the account's records as the relay
    // changes them, and the "充值" action shows the wallet page.
    void notifications()
    {
        NotificationServer server;
        QVERIFY(server.publish());
        Relay relay;
        const qint64 unit = 10000; // ten-thousandths of a credit
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Below 20 % before the start, the period far away.
        relay.patchAccount(
            "demo", {{"total", 1000 * unit}, {"credit", 150 * unit}, {"ends", now + 30 * 86400}});

        const Durations quick{std::chrono::milliseconds(150), std::chrono::milliseconds(150)};
        // The shell as a start makes it, with a checkout page that is recorded, not opened.
        QUrl opened;
        const auto start = [&] {
            auto made = std::make_unique<LumoraApp>(std::make_unique<Session>(relay.base(), quick));
            made->session().payment().opener = [&](const QUrl &url) {
                opened = url;
                return true;
            };
            return made;
        };
        auto app = start();
        // Read back: polls that came after a change saw it, and what they brought is told.
        const auto polls = [&relay](int n = 2) {
            const int from = relay.count("/me");
            return QTest::qWaitFor([&] { return relay.count("/me") >= from + n; }, 15000);
        };
        const auto set = [&](const QJsonObject &members) {
            relay.patchAccount("demo", members);
            return polls();
        };
        QStringList told;

        QVERIFY(signInAs(app->session(), "demo", "demo1234"));
        QVERIFY(polls());
        QCOMPARE(server.summaries(), told);

        // A payment that lands while the window is not active; its credits arm 20 % again.
        QVERIFY(!app->window()->isActive());
        app->session().payment().recharge(QVariantMap{{"id", "basic"}});
        QTRY_VERIFY(opened.isValid());
        relay.pay(opened.path().section(u'/', -1));
        told << QString::fromUtf8(Texts::App::paidSummary);
        QTRY_COMPARE(server.summaries(), told);
        QCOMPARE(server.shown.last().body, "支付已完成，现有 450 积分。");
        QVERIFY(server.shown.last().actions.isEmpty());

        // 20 %, 5 %, 0 of the new total (1300), a refill, 20 % again.
        QVERIFY(set({{"credit", 259 * unit}}));
        told << QString::fromUtf8(Texts::App::lowSummary);
        QTRY_COMPARE(server.summaries(), told);
        const NotificationServer::Shown low = server.shown.last();
        QCOMPARE(low.body, QString::fromUtf8(Texts::App::creditLeft) + Formats::amount(259 * unit) +
                               " / " + Formats::amount(1300 * unit) +
                               QString::fromUtf8(Texts::App::creditLeftEnd) +
                               QString::fromUtf8(Texts::App::lowBodyEnd));
        QCOMPARE(low.actions,
                 QStringList({"wallet", QString::fromUtf8(Texts::App::rechargeAction)}));
        QCOMPARE(low.app, "Lumora");
        QCOMPARE(low.hints.value("desktop-entry").toString(), "app.lumora.Lumora");
        QVERIFY(set({{"credit", 64 * unit}}));
        told << QString::fromUtf8(Texts::App::scarceSummary);
        QTRY_COMPARE(server.summaries(), told);
        // The credit notification still on screen is replaced, not piled up.
        QCOMPARE(server.shown.last().replaces, low.id);
        QVERIFY(set({{"credit", 0}}));
        told << QString::fromUtf8(Texts::App::emptySummary);
        QTRY_COMPARE(server.summaries(), told);
        QVERIFY(set({{"credit", 900 * unit}}));
        QCOMPARE(server.summaries(), told);
        QVERIFY(set({{"credit", 250 * unit}}));
        told << QString::fromUtf8(Texts::App::lowSummary);
        QTRY_COMPARE(server.summaries(), told);

        // Its "充值" shows the wallet page of the window, which was hidden, with the token the
        // server sent for it.
        QVERIFY(!app->window()->isVisible());
        QSignalSpy chosen(&app->notifier(), &Notifier::actionChosen);
        server.choose(server.shown.last().id, "wallet", "token-of-the-click");
        QTRY_VERIFY(app->window()->isVisible());
        QCOMPARE(app->session().page(), Session::Page::Wallet);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first(), QVariantList({"wallet", "token-of-the-click"}));
        app->window()->hide();

        // Switched off, nothing is told, and nothing old once it is on again.
        Switches::instance()->setAlerts(false);
        QVERIFY(set({{"credit", 10 * unit}}));
        Switches::instance()->setAlerts(true);
        QVERIFY(polls());
        QCOMPARE(server.summaries(), told);

        // The period ends in under 3 days.
        QVERIFY(set({{"credit", 900 * unit}, {"ends", now + 2 * 86400}}));
        told << QString::fromUtf8(Texts::App::endingSummary);
        QTRY_COMPARE(server.summaries(), told);
        QVERIFY(server.shown.last().actions.isEmpty());

        // Below 20 % again, then a restart: its first record only arms, and nothing is told twice.
        QVERIFY(set({{"credit", 100 * unit}}));
        told << QString::fromUtf8(Texts::App::lowSummary);
        QTRY_COMPARE(server.summaries(), told);
        app.reset();
        app = start();
        QVERIFY(signInAs(app->session(), "demo", "demo1234"));
        QVERIFY(polls(3));
        QCOMPARE(server.summaries(), told);

        // It ends in a moment: the record stays as it is, and a poll's wake-up after the end
        // tells it.
        const qint64 soon = QDateTime::currentSecsSinceEpoch() + 2;
        QVERIFY(set({{"ends", soon}}));
        told << QString::fromUtf8(Texts::App::endedSummary);
        QTRY_COMPARE_WITH_TIMEOUT(server.summaries(), told, 15000);
        QVERIFY(QDateTime::currentSecsSinceEpoch() >= soon);

        // An account with total 0 has no credit thresholds.
        app->session().signOut();
        QTRY_VERIFY(!app->session().isSigned());
        QVERIFY(signInAs(app->session(), "empty", "empty1234"));
        for (const qint64 credit : {qint64(5000), qint64(0), qint64(-5000)}) {
            relay.patchAccount("empty", {{"credit", credit}});
            QVERIFY(polls());
        }
        QCOMPARE(server.summaries(), told);

        // A server without actions: the credit notifications come without "充值".
        app->session().signOut();
        QTRY_VERIFY(!app->session().isSigned());
        relay.patchAccount("demo", {{"credit", 900 * unit}, {"ends", now + 30 * 86400}});
        NotificationServer plain;
        plain.capabilities = QStringList{QStringLiteral("body")};
        QVERIFY(plain.publish("plain"));
        QVERIFY(signInAs(app->session(), "demo", "demo1234"));
        QVERIFY(set({{"credit", 100 * unit}}));
        QTRY_COMPARE(plain.summaries(), QStringList{QString::fromUtf8(Texts::App::lowSummary)});
        QVERIFY(plain.shown.last().actions.isEmpty());
        QCOMPARE(server.summaries(), told);

        // A payment that lands while the window is the active one: the window shows it, and
        // nothing else does.
        app->showWindow();
        QTRY_VERIFY(app->window()->isActive());
        opened.clear();
        app->session().payment().recharge(QVariantMap{{"id", "basic"}});
        QTRY_VERIFY(opened.isValid());
        QSignalSpy landed(&app->session().payment(), &PaymentFlow::paymentLanded);
        relay.pay(opened.path().section(u'/', -1));
        QVERIFY(landed.wait(15000));
        QVERIFY(polls());
        QCOMPARE(plain.summaries(), QStringList{QString::fromUtf8(Texts::App::lowSummary)});
    }

    // The credit's forecast: with 150 credits spent in the week before today, 300 credits last
    // 14 days, about 16 before the period's end. The test's notification server hears it once for
    // the period, also across a restart; a redeem (a refill and a longer period) and a new period
    // tell it again, and the switch "余额提醒" silences it without it coming back when turned on.
    void forecast()
    {
        NotificationServer server;
        QVERIFY(server.publish(QStringLiteral("forecast")));
        Switches::instance()->setAlerts(true);
        Relay relay;
        const qint64 unit = 10000;
        const QDate today = QDate::currentDate();
        const auto noon = [&](int back) {
            return QDateTime(today.addDays(-back), QTime(12, 0)).toSecsSinceEpoch();
        };
        QJsonArray history; // newest first, as the relay lists them
        for (int back : {1, 2, 3})
            history.append(QJsonObject{{"kind", "模型调用"},
                                       {"model", "gpt-6.3-astra"},
                                       {"ts", noon(back)},
                                       {"delta", -50 * unit}});
        history.append(
            QJsonObject{{"kind", "充值"}, {"model", ""}, {"ts", noon(30)}, {"delta", 1000 * unit}});
        const qint64 ends = QDateTime::currentSecsSinceEpoch() + 30 * 86400 + 43200;
        relay.patchAccount(
            "demo",
            {{"total", 1000 * unit}, {"credit", 300 * unit}, {"ends", ends}, {"history", history}});

        const Durations quick{std::chrono::milliseconds(150), std::chrono::milliseconds(150)};
        const auto start = [&] {
            return std::make_unique<LumoraApp>(std::make_unique<Session>(relay.base(), quick));
        };
        auto app = start();
        const auto polls = [&relay](int n = 2) {
            const int from = relay.count("/me");
            return QTest::qWaitFor([&] { return relay.count("/me") >= from + n; }, 15000);
        };
        QStringList told;

        QVERIFY(signInAs(app->session(), "demo", "demo1234"));
        told << "按当前用量，积分将在套餐到期前约 16 天用完";
        QTRY_COMPARE(server.summaries(), told);
        const NotificationServer::Shown shown = server.shown.last();
        QCOMPARE(shown.body, "剩余 300 积分，近 7 天平均每天用 " + Formats::amount(214285) +
                                 " 积分，约可用 14 天；本期将于 " + moment(ends) + " 到期。");
        QCOMPARE(shown.actions, QStringList({"wallet", "充值"}));
        // Kept in the user's preferences, as a JSON parser reads them.
        QFile file(Preferences::file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject period = QJsonDocument::fromJson(file.readAll())
                                       .object()
                                       .value("forecastTold")
                                       .toObject()
                                       .value(app->session().profile())
                                       .toObject();
        QCOMPARE(period, QJsonObject({{"ends", ends}, {"total", 1000 * unit}}));
        QVERIFY(polls(3));
        QCOMPARE(server.summaries(), told);

        // A restart: the period was told.
        app.reset();
        app = start();
        QVERIFY(signInAs(app->session(), "demo", "demo1234"));
        QVERIFY(polls(3));
        QCOMPARE(server.summaries(), told);

        // A redeem: 100 credits more and 7 days longer; 400 credits last 18.7 days of 37.5.
        app->session().walletForm().setCode(QStringLiteral("LUMORA-TRY-100"));
        app->session().walletForm().redeem();
        told << "按当前用量，积分将在套餐到期前约 18 天用完";
        QTRY_COMPARE(server.summaries(), told);

        // Switched off, a new period tells nothing, and nothing old once the switch is on again.
        Switches::instance()->setAlerts(false);
        const qint64 later = QDateTime::currentSecsSinceEpoch();
        QVERIFY(polls());
        relay.patchAccount("demo", {{"ends", later + 60 * 86400}});
        QVERIFY(polls());
        Switches::instance()->setAlerts(true);
        QVERIFY(polls());
        QCOMPARE(server.summaries(), told);

        // Another new period, 45.5 days: told again.
        relay.patchAccount("demo", {{"ends", later + 45 * 86400 + 43200}});
        told << "按当前用量，积分将在套餐到期前约 26 天用完";
        QTRY_COMPARE(server.summaries(), told);

        // Credit for longer than the period tells nothing, in this period or a new one.
        relay.patchAccount("demo", {{"credit", 1000 * unit}});
        QVERIFY(polls());
        relay.patchAccount("demo", {{"ends", later + 40 * 86400}});
        QVERIFY(polls());
        QCOMPARE(server.summaries(), told);
    }
};

QTEST_MAIN(TestCitizen)
#include "test_citizen.moc"
