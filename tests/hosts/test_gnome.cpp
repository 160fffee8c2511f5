// Lumora on a real GNOME desktop: headless GNOME Shell 43 on Wayland
// (scripts/hosts/gnome-shell.sh), read and clicked through the test-only probe extension
// (tests/hosts/gnome-shell). The main window as the shell sees it (its app_id is the desktop
// entry's); a second start from a launcher, with the token the compositor made for a real click on
// it, brings a minimised window and one hidden in the tray forward; a credit notification shown
// by the shell's own notification server, whose "充值" shows the wallet page; and the tray item in
// the top bar (the AppIndicator extension): its menu as the shell draws it, whose "打开主窗口"
// brings a minimised window forward, and its activation, which opens the panel in front.
#include "app/Instance.h"
#include "app/LumoraApp.h"
#include "app/Texts.h"
#include "session/Session.h"
#include "tests/support/Drive.h"
#include "tests/support/Processes.h"
#include "tests/support/Relay.h"
#include "ui/Shell.h"
#include "ui/Texts.h"
#include "ui/tray/StatusItem.h"
#include "ui/tray/Tray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

QDBusMessage probe(const QString &method, const QVariantList &args = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("app.lumora.TestShell"), QStringLiteral("/app/lumora/TestShell"),
        QStringLiteral("app.lumora.TestShell"), method);
    call.setArguments(args);
    return QDBusConnection::sessionBus().call(call);
}

QJsonArray listed(const QString &method)
{
    const QDBusMessage reply = probe(method);
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array();
}

// The shell's window titled `title` of process `pid` (any process: 0), or an empty object. A
// window of a process that has just ended may still be listed for a moment.
QJsonObject windowTitled(const QString &title, qint64 pid = 0)
{
    for (const QJsonValue w : listed(QStringLiteral("Windows")))
        if (w[QLatin1String("title")].toString() == title &&
            (!pid || w[QLatin1String("pid")].toInteger() == pid))
            return w.toObject();
    return {};
}

QJsonObject notificationTitled(const QString &title)
{
    for (const QJsonValue n : listed(QStringLiteral("Notifications")))
        if (n[QLatin1String("title")].toString() == title) return n.toObject();
    return {};
}

// The main window of process `pid` as the shell has it (the tray's panel, of the same title, is
// the narrow one).
QJsonObject mainOf(qint64 pid)
{
    for (const QJsonValue w : listed(QStringLiteral("Windows")))
        if (w[QLatin1String("title")].toString() == QLatin1String("Lumora") &&
            w[QLatin1String("pid")].toInteger() == pid && w[QLatin1String("width")].toInt() > 600)
            return w.toObject();
    return {};
}

// Lumora's item in the top bar as the AppIndicator extension shows it, with its menu.
QJsonObject trayItem(const LumoraApp &app)
{
    auto *tray = qobject_cast<Tray *>(app.tray());
    if (!tray || !tray->item()) return {};
    const QString id = QStringLiteral("appindicator-") + tray->item()->service();
    for (const QJsonValue item : listed(QStringLiteral("Tray")))
        if (item[QLatin1String("id")].toString().startsWith(id) &&
            item[QLatin1String("visible")].toBool() && item[QLatin1String("width")].toInt() > 0)
            return item.toObject();
    return {};
}

QPoint centre(const QJsonObject &box)
{
    return {box[QLatin1String("x")].toInt() + box[QLatin1String("width")].toInt() / 2,
            box[QLatin1String("y")].toInt() + box[QLatin1String("height")].toInt() / 2};
}

bool clickAt(QPoint at, const QString &how = QStringLiteral("Click"))
{
    return probe(how, {at.x(), at.y()}).type() == QDBusMessage::ReplyMessage;
}

// Minimises the main window of this process the way the user's minimise does.
bool minimise(qint64 pid)
{
    if (!probe(QStringLiteral("Minimize"), {QStringLiteral("Lumora"), int(pid)})
             .arguments()
             .value(0)
             .toBool())
        return false;
    return QTest::qWaitFor([pid] { return mainOf(pid)[QLatin1String("minimized")].toBool(); },
                           5000);
}

bool forward(const QJsonObject &w)
{
    return !w.isEmpty() && !w[QLatin1String("minimized")].toBool() &&
           w[QLatin1String("focused")].toBool();
}

// A launcher of the desktop's kind (tests/hosts/launcher.py) that starts the built program.
class Starter : public QProcess
{
public:
    Starter()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        setProcessEnvironment(env);
        setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start(QStringLiteral("/usr/bin/python3"),
              {qEnvironmentVariable("LUMORA_SOURCE") + QStringLiteral("/tests/hosts/launcher.py"),
               qEnvironmentVariable("LUMORA_BIN")});
    }
    ~Starter() override
    {
        terminate();
        if (!waitForFinished(5000)) kill();
    }

    // The next line that starts with `word`, without it.
    QString said(const QByteArray &word)
    {
        for (;;) {
            while (canReadLine()) {
                const QByteArray line = readLine().trimmed();
                if (line.startsWith(word))
                    return QString::fromUtf8(line.mid(word.size()).trimmed());
            }
            if (!waitForReadyRead(20000)) return QStringLiteral("(nothing)");
        }
    }

    // A click in the middle of its window, through the shell's virtual pointer.
    bool click()
    {
        const QJsonObject w = windowTitled(QStringLiteral("Lumora test launcher"));
        if (w.isEmpty()) return false;
        const int x = w[QLatin1String("x")].toInt() + w[QLatin1String("width")].toInt() / 2;
        const int y = w[QLatin1String("y")].toInt() + w[QLatin1String("height")].toInt() / 2;
        return probe(QStringLiteral("Click"), {x, y}).type() == QDBusMessage::ReplyMessage;
    }
};

} // namespace

class TestGnome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(probe(QStringLiteral("Windows")).type() == QDBusMessage::ReplyMessage,
                 "the shell's probe extension does not answer");
    }

    // The main window as the shell has it: named by the desktop entry, its full size on a
    // screen where it fits, and in front with the focus.
    void mainWindow()
    {
        Child lumora(qEnvironmentVariable("LUMORA_BIN"));
        QVERIFY(lumora.waitForStarted());
        const qint64 pid = lumora.processId();
        QTRY_VERIFY_WITH_TIMEOUT(
            windowTitled(QStringLiteral("Lumora"), pid)[QLatin1String("width")].toInt() > 0, 20000);
        const QJsonObject w = windowTitled(QStringLiteral("Lumora"), pid);
        QCOMPARE(w[QLatin1String("app")].toString(), QStringLiteral("app.lumora.Lumora"));
        QCOMPARE(w[QLatin1String("width")].toInt(), 1060);
        QCOMPARE(w[QLatin1String("height")].toInt(), 740);
        QTRY_VERIFY(forward(windowTitled(QStringLiteral("Lumora"), pid)));
    }

    // A second start made by a launcher for a click on it brings the first one's window forward,
    // un-minimised or out of the tray, with the focus, and ends.
    void secondStart_data()
    {
        QTest::addColumn<QString>("away");
        QTest::newRow("minimised") << "minimise";
        QTest::newRow("in the tray") << "close";
    }

    void secondStart()
    {
        QFETCH(QString, away);
        Child first(qEnvironmentVariable("LUMORA_BIN"));
        QVERIFY(first.waitForStarted());
        const qint64 pid = first.processId();
        QTRY_VERIFY_WITH_TIMEOUT(forward(windowTitled(QStringLiteral("Lumora"), pid)), 20000);
        if (away == QLatin1String("minimise")) {
            QDBusMessage done =
                probe(QStringLiteral("Minimize"), {QStringLiteral("Lumora"), int(pid)});
            QVERIFY(done.arguments().value(0).toBool());
            QTRY_VERIFY(
                windowTitled(QStringLiteral("Lumora"), pid)[QLatin1String("minimized")].toBool());
        } else {
            // The tray host (the AppIndicator extension) has the item: the window's own close
            // control, clicked where the shell shows it, hides the window into the tray.
            QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                         QStringLiteral("org.kde.StatusNotifierWatcher")),
                                     10000);
            const QJsonObject w = windowTitled(QStringLiteral("Lumora"), pid);
            QVERIFY(probe(QStringLiteral("Click"),
                          {w[QLatin1String("x")].toInt() + 20, w[QLatin1String("y")].toInt() + 20})
                        .type() == QDBusMessage::ReplyMessage);
            QTRY_VERIFY2(windowTitled(QStringLiteral("Lumora"), pid).isEmpty(),
                         QJsonDocument(listed(QStringLiteral("Windows"))).toJson().constData());
        }
        Starter launcher;
        QCOMPARE(launcher.said("ready"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(
            windowTitled(QStringLiteral("Lumora test launcher"))[QLatin1String("focused")].toBool(),
            20000);
        QVERIFY(!forward(windowTitled(QStringLiteral("Lumora"), pid)));

        QVERIFY(launcher.click());
        // The launcher had a token of the compositor's for the click (mutter's are
        // "<uuid>_TIME<time>").
        const QString token = launcher.said("launched");
        QVERIFY2(token.contains(QRegularExpression(QStringLiteral("^[0-9a-f-]{36}_TIME"))),
                 qPrintable(token));
        QCOMPARE(launcher.said("exited"), QStringLiteral("0"));
        QTRY_VERIFY_WITH_TIMEOUT(forward(windowTitled(QStringLiteral("Lumora"), pid)), 10000);
        QCOMPARE(first.state(), QProcess::Running);
    }

    // The shell's own notification server shows the credit notification with its "充值"; choosing
    // it shows the wallet page of the window, hidden in the tray or minimised, and brings it
    // forward.
    void notificationAction_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("in the tray") << false;
        QTest::newRow("minimised") << true;
    }

    void notificationAction()
    {
        QFETCH(bool, minimised);
        QGuiApplication::setDesktopFileName(QStringLiteral("app.lumora.Lumora"));
        const qint64 pid = QCoreApplication::applicationPid();
        Relay relay;
        const qint64 unit = 10000;
        relay.patchAccount("demo", {{"total", 1000 * unit}, {"credit", 900 * unit}});
        const Durations quick{std::chrono::milliseconds(150), std::chrono::milliseconds(150)};
        LumoraApp app(std::make_unique<Session>(relay.base(), quick));
        // The shell hands the action to the program by its bus name, as it does to the built one.
        Instance instance;
        QCOMPARE(instance.claim(), Instance::Claim::Own);
        instance.setHandler(
            [&app](const QString &action, const QString &token) { app.activate(action, token); });
        QVERIFY(signInAs(app.session(), "demo", "demo1234"));
        const int from = relay.count("/me");
        QTRY_VERIFY_WITH_TIMEOUT(relay.count("/me") >= from + 2, 15000);
        relay.patchAccount("demo", {{"credit", 150 * unit}});
        QTRY_VERIFY_WITH_TIMEOUT(
            !notificationTitled(QString::fromUtf8(Texts::App::lowSummary)).isEmpty(), 15000);
        const QJsonObject shown = notificationTitled(QString::fromUtf8(Texts::App::lowSummary));
        QCOMPARE(shown[QLatin1String("actions")].toArray(),
                 QJsonArray({QString::fromUtf8(Texts::App::rechargeAction)}));
        if (minimised) {
            app.showWindow();
            QTRY_VERIFY_WITH_TIMEOUT(forward(mainOf(pid)), 10000);
            QVERIFY(minimise(pid));
        } else {
            QVERIFY(!app.window()->isVisible());
        }

        QDBusMessage chosen =
            probe(QStringLiteral("InvokeAction"), {QString::fromUtf8(Texts::App::lowSummary),
                                                   QString::fromUtf8(Texts::App::rechargeAction)});
        QVERIFY(chosen.arguments().value(0).toBool());
        QTRY_VERIFY(app.window()->isVisible());
        QTRY_COMPARE(app.session().page(), Session::Page::Wallet);
        // The shell's org.gtk.Notifications hands the action the click's time, which mutter takes
        // by gtk_surface1.present: the minimised window comes up with the focus, as one hidden in
        // the tray does.
        QTRY_VERIFY_WITH_TIMEOUT(forward(mainOf(pid)), 10000);
    }

    // On GNOME a left click on the item opens its menu, which carries what the panel shows at a
    // glance; its "打开主窗口" brings the minimised window forward.
    void trayMenu()
    {
        QGuiApplication::setDesktopFileName(QStringLiteral("app.lumora.Lumora"));
        const qint64 pid = QCoreApplication::applicationPid();
        Relay relay;
        LumoraApp app(std::make_unique<Session>(relay.base()));
        QVERIFY(signInAs(app.session(), "demo", "demo1234"));
        app.showWindow();
        QTRY_VERIFY_WITH_TIMEOUT(forward(mainOf(pid)), 20000);
        // The shell opens the item's menu on a click only once it has read the menu's entries.
        QTRY_VERIFY_WITH_TIMEOUT(trayItem(app)[QLatin1String("entries")].toArray().size() >= 9,
                                 15000);
        QVERIFY(minimise(pid));

        QVERIFY(clickAt(centre(trayItem(app)), QStringLiteral("LongClick")));
        QTRY_VERIFY_WITH_TIMEOUT(trayItem(app)[QLatin1String("open")].toBool(), 5000);
        // The host reads the entries' texts after it has opened the menu.
        QStringList texts;
        QJsonObject openMain;
        const auto read = [&] {
            texts.clear();
            for (const QJsonValue entry : trayItem(app)[QLatin1String("entries")].toArray()) {
                if (!entry[QLatin1String("visible")].toBool()) continue;
                const QString text = entry[QLatin1String("separator")].toBool()
                                         ? QStringLiteral("—")
                                         : entry[QLatin1String("text")].toString();
                texts << text;
                if (text == Texts::Ui::openWindow) openMain = entry.toObject();
            }
            return texts.size() == 9 && !texts.contains(QString()) &&
                   openMain[QLatin1String("width")].toInt() > 0;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(read(), qPrintable(texts.join(QLatin1String(" | "))), 5000);
        const QString all = texts.join(QLatin1String(" | "));
        QVERIFY2(texts.size() == 9, qPrintable(all));
        QVERIFY2(texts[0].contains(
                     QRegularExpression(QStringLiteral("^剩余额度 82% · 823\\.\\d+ 积分$"))),
                 qPrintable(all));
        QVERIFY2(texts[1].contains(QRegularExpression(QStringLiteral("^今日已用 .+ 积分$"))),
                 qPrintable(all));
        QCOMPARE(texts.mid(2),
                 QStringList({Texts::Ui::launch, QStringLiteral("—"), Texts::Ui::openWindow,
                              Texts::Ui::startAtLogin, Texts::Ui::creditAlerts, QStringLiteral("—"),
                              Texts::Ui::quit}));
        QVERIFY(!mainOf(pid).isEmpty());
        QVERIFY(!forward(mainOf(pid)));

        QVERIFY(clickAt(centre(openMain)));
        QTRY_VERIFY_WITH_TIMEOUT(!trayItem(app)[QLatin1String("open")].toBool(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(forward(mainOf(pid)), 10000);
    }

    // A double click on the item (the AppIndicator extension's activation, with the shell's
    // token handed over first) opens the panel in front; its "打开主窗口" brings the minimised
    // window forward.
    void trayActivate()
    {
        QGuiApplication::setDesktopFileName(QStringLiteral("app.lumora.Lumora"));
        const qint64 pid = QCoreApplication::applicationPid();
        Relay relay;
        LumoraApp app(std::make_unique<Session>(relay.base()));
        QVERIFY(signInAs(app.session(), "demo", "demo1234"));
        app.showWindow();
        QTRY_VERIFY_WITH_TIMEOUT(forward(mainOf(pid)), 20000);
        // The shell opens the item's menu on a click only once it has read the menu's entries.
        QTRY_VERIFY_WITH_TIMEOUT(trayItem(app)[QLatin1String("entries")].toArray().size() >= 9,
                                 15000);
        QVERIFY(minimise(pid));

        QSignalSpy clicks(qobject_cast<Tray *>(app.tray())->item(), &StatusItem::activated);
        // A double click whose presses a busy shell spread too far apart is two single clicks
        // (the menu opens and closes): the user clicks twice again, and so does the test.
        for (int tries = 0; tries < 3 && clicks.isEmpty(); ++tries) {
            QVERIFY(clickAt(centre(trayItem(app)), QStringLiteral("DoubleClick")));
            if (QTest::qWaitFor([&] { return !clicks.isEmpty(); }, 5000)) break;
            if (trayItem(app)[QLatin1String("open")].toBool()) {
                QVERIFY(clickAt(centre(trayItem(app))));
                QTRY_VERIFY_WITH_TIMEOUT(!trayItem(app)[QLatin1String("open")].toBool(), 5000);
            }
        }
        // The extension hands over a token of the shell's for the click before Activate (made by
        // its launch context: "<shell>/<program>/<n>-<n>-<host>_TIME<time>").
        QVERIFY(!clicks.isEmpty());
        const QByteArray token = clicks.constFirst().at(1).toByteArray();
        QVERIFY2(token.contains("_TIME"), token.constData());
        QTRY_VERIFY_WITH_TIMEOUT(
            Shell::instance()->window(QStringLiteral("panel")) &&
                Shell::instance()->window(QStringLiteral("panel"))->isVisible(),
            5000);
        QWindow *panel = Shell::instance()->window(QStringLiteral("panel"));
        const auto panelShown = [pid] {
            for (const QJsonValue w : listed(QStringLiteral("Windows")))
                if (w[QLatin1String("pid")].toInteger() == pid &&
                    w[QLatin1String("width")].toInt() <= 600 && forward(w.toObject()))
                    return w.toObject();
            return QJsonObject();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!panelShown().isEmpty(), 10000);

        auto *button = panel->findChild<QQuickItem *>(QStringLiteral("openMain"));
        QVERIFY(button);
        const QJsonObject at = panelShown();
        const QPointF inside =
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QVERIFY(clickAt(QPoint(at[QLatin1String("x")].toInt(), at[QLatin1String("y")].toInt()) +
                        inside.toPoint()));
        // The shell's token went to the panel; the panel's button asks mutter for a token of its
        // own with the click on the panel.
        QTRY_VERIFY_WITH_TIMEOUT(forward(mainOf(pid)), 10000);
        QTRY_VERIFY(!panel->isVisible());
    }
};

QTEST_MAIN(TestGnome)
#include "test_gnome.moc"
