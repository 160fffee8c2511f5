// The main window as a person meets it: signing in and registering by typing, the Return-key
// rules, the mode switch, failures in the status row, the home page of a new and of a usable
// account, which controls are enabled, the sidebar's refresh, and the confirmations. Runs the
// real window (its QML, the real Session) against the development relay, and renders the
// window's gallery states.
#include "session/Session.h"
#include "session/Texts.h"
#include "tests/support/PortalMain.h"
#include "tests/support/Relay.h"
#include "tests/support/Scene.h"
#include "ui/Shell.h"
#include "ui/Texts.h"
#include "ui/art/Carousel.h"
#include "ui/art/Motion.h"
#include "ui/signin/SignInCardModel.h"

#include <QAccessible>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

class TestMain : public QObject, public Scene
{
    Q_OBJECT

private:
    Relay relay;
    QQmlEngine engine;
    std::unique_ptr<Session> session;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<PortalStandIn> portal;
    QQuickWindow *view() const override { return window.get(); }

    // Sets the desktop's reduce-motion setting and waits until the views follow it.
    void reduce(bool on)
    {
        portal->change(QStringLiteral("org.freedesktop.appearance"),
                       QStringLiteral("reduced-motion"), QVariant::fromValue(uint(on ? 1 : 0)));
        QTRY_COMPARE(Motion::instance()->reduce(), on);
    }

    // Whether the item takes input: it and all its ancestors enabled.
    static bool usable(QQuickItem *item) { return item && item->isEnabled(); }
    // The paths the relay received, oldest first, for failure messages.
    QString paths()
    {
        QStringList seen;
        for (const QJsonValue entry : relay.log())
            seen << entry.toObject().value("path").toString();
        return seen.join(u' ');
    }

    // Switches the card's mode and waits until the confirmation has grown in or out, so that
    // the fields stand still for the next click.
    void switchMode()
    {
        const bool registering = !form()->signup();
        click("switchButton");
        QTRY_COMPARE(form()->signup(), registering);
        QQuickItem *block = find("confirmBlock");
        QTRY_COMPARE(block->height(), registering ? block->property("fullHeight").toReal() : 0.0);
    }

    // The sign-in card's model, which holds what is typed into the card.
    SignInCardModel *form() const { return window->findChild<SignInCardModel *>(); }

    // The item that has the keyboard.
    QQuickItem *focused() const { return window->activeFocusItem(); }
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }
    // Presses `key` (Tab or Backtab) until the item named `name` has the keyboard; false when a
    // whole round of the window passes without it.
    bool tabTo(const QString &name, Qt::Key key = Qt::Key_Tab) const
    {
        for (int i = 0; i < 80 && focusedName() != name; ++i)
            QTest::keyClick(window.get(), key);
        return focusedName() == name;
    }
    // Whether the focused item shows the keyboard's ring.
    bool ringed() const
    {
        QQuickItem *ring = focused() ? focused()->findChild<QQuickItem *>("focusRing") : nullptr;
        return ring && ring->isVisible();
    }
    // Whether all of `item` lies inside the window.
    bool inWindow(QQuickItem *item) const
    {
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return box.top() >= -0.5 && box.bottom() <= window->height() + 0.5 && box.left() >= -0.5 &&
               box.right() <= window->width() + 0.5;
    }
    static bool inside(QQuickItem *item, QQuickItem *root)
    {
        for (QQuickItem *at = item; at; at = at->parentItem())
            if (at == root) return true;
        return false;
    }

    void signIn(const QString &name, const QString &password)
    {
        type("nameField", name);
        type("passwordField", password);
        press(Qt::Key_Return);
        QTRY_VERIFY(session->isSigned());
        QTRY_VERIFY(!session->busy());
        QTRY_VERIFY(shown("workspace"));
    }

private slots:
    void initTestCase()
    {
        Shell::applyLook();
        Shell::prepare(&engine);
        // The test desktop has no portal: a stand-in answers for the reduce-motion setting.
        portal = std::make_unique<PortalStandIn>();
        QVERIFY(portal->running());
        portal->preset(QStringLiteral("org.freedesktop.appearance"),
                       QStringLiteral("reduced-motion"), QVariant::fromValue(uint(0)));
        QCOMPARE(Motion::instance()->reduce(), false);
    }

    void init()
    {
        relay.control("reset");
        session = std::make_unique<Session>(relay.base());
        openMain(engine, *session, window);
    }

    void cleanup()
    {
        window.reset();
        session.reset();
        reduce(false);
    }

    // With reduced motion the layout, page and mode switches land at once, without their curves.
    void reducedMotionSwitchesAtOnce()
    {
        reduce(true);
        switchMode();
        QQuickItem *block = find("confirmBlock");
        QCOMPARE(block->height(), block->property("fullHeight").toReal());
        switchMode();
        QCOMPARE(block->height(), 0.0);

        type("nameField", "demo");
        type("passwordField", "demo1234");
        press(Qt::Key_Return);
        QTRY_VERIFY(session->isSigned());
        QCOMPARE(find("workspace")->opacity(), 1.0);
        QCOMPARE(find("welcome")->opacity(), 0.0);

        click("nav2");
        QTRY_COMPARE(session->page(), Session::Page::History);
        QQuickItem *highlight = find("highlight");
        QCOMPARE(highlight->y(), find("nav2")->mapToItem(highlight->parentItem(), QPointF()).y());
        QQuickItem *page = find("page");
        QCOMPARE(page->y(), 0.0);
        QCOMPARE(page->opacity(), 1.0);
    }

    void signInByTypingAndReturn()
    {
        QCOMPARE(text("cardTitle"), Texts::Ui::signInTitle);
        QCOMPARE(find<QObject>("nameField")->property("placeholderText").toString(),
                 Texts::Ui::nameHint);
        QCOMPARE(text("submitButton"), Texts::Ui::signInAction);
        signIn("demo", "demo1234");
        QCOMPARE(form()->name(), QStringLiteral("demo"));
        QCOMPARE(form()->password(), QString());
        QCOMPARE(text("pageTitle"), Texts::Ui::workspacePage);
        QCOMPARE(text("accountName"), QStringLiteral("demo"));
        QTRY_VERIFY(!shown("welcome"));
    }

    // Keys typed on one side of a sign-in or sign-out reach no field of the side it hid: not the
    // sign-in card's password (where Return would sign in again), not the redeem field.
    void hiddenFieldsTakeNoKeys()
    {
        const auto typeAbcReturn = [this] {
            for (const char c : {'a', 'b', 'c'})
                QTest::keyClick(window.get(), c);
            press(Qt::Key_Return);
            QTest::qWait(200); // a key that went astray would have changed a field by now
        };
        signIn("demo", "demo1234");
        const int logins = relay.count("/login");
        // Signed in, the keyboard is on the home page's first control (where Return presses
        // it): none of the keys reaches the password field, and nothing signs in again.
        typeAbcReturn();
        QTRY_VERIFY(!session->busy());
        QCOMPARE(form()->password(), QString());
        QCOMPARE(relay.count("/login"), logins);

        click("nav1");
        QTRY_VERIFY(session->page() == Session::Page::Wallet && !session->busy());
        type("codeField", "");
        session->confirmLogout();
        click("alertButton0", "logout");
        QTRY_VERIFY(!session->isSigned());
        QTRY_VERIFY(!shown("workspace"));
        typeAbcReturn();
        QCOMPARE(session->walletForm().code(), QString());
        QCOMPARE(form()->name(), QString());
    }

    void returnRulesInRegistration()
    {
        switchMode();
        QCOMPARE(text("cardTitle"), Texts::Ui::signUpTitle);
        QCOMPARE(find<QObject>("nameField")->property("placeholderText").toString(),
                 Texts::Ui::newNameHint);
        QCOMPARE(text("submitButton"), Texts::Ui::signUpAction);
        QCOMPARE(text("switchPrompt"), Texts::Ui::haveAccount);
        QCOMPARE(text("switchButton"), Texts::Ui::toSignIn);
        QVERIFY(shown("confirmField"));

        type("nameField", "newbie7");
        type("passwordField", "secret123");
        press(Qt::Key_Return);
        // Nothing starts: the confirmation is still missing.
        QVERIFY(!session->busy());
        QTest::qWait(200);
        QCOMPARE(relay.count("/register"), 0);
        QVERIFY(!session->isSigned());

        type("confirmField", "secret123");
        press(Qt::Key_Return);
        QTRY_VERIFY(session->isSigned());
        QCOMPARE(relay.count("/register"), 1);
        QVERIFY(!form()->signup());
    }

    // The new account's home page, reached by registering, and its main button to the wallet.
    void newAccountHome()
    {
        switchMode();
        type("nameField", "fresh01");
        type("passwordField", "secret123");
        type("confirmField", "secret123");
        click("submitButton");
        QTRY_VERIFY(session->isSigned());
        QTRY_VERIFY(shown("greetingCard"));

        QCOMPARE(text("greetingText"), Texts::Ui::newGreeting);
        QCOMPARE(text("pillText"), Texts::Ui::newPill);
        QCOMPARE(find<QObject>("pillSymbol")->property("symbolName").toString(),
                 QStringLiteral("clock"));
        QCOMPARE(text("mainButton"), Texts::Ui::redeemQuota);
        QCOMPARE(text("creditAmount"), QStringLiteral("0"));
        QCOMPARE(text("percent"), QStringLiteral("0%"));
        QCOMPARE(text("totalLine"), QStringLiteral("总额度 0 积分"));
        QCOMPARE(text("planName"), Texts::Ui::noPlan);
        QCOMPARE(text("expiry"), Texts::Session::redeemToStart);
        QVERIFY(!shown("modelCard"));
        QVERIFY(!shown("note"));

        const int refreshes = relay.count("/me");
        click("mainButton");
        QTRY_COMPARE(session->page(), Session::Page::Wallet);
        QCOMPARE(text("pageTitle"), Texts::Ui::walletPage);
        QCOMPARE(relay.count("/me"), refreshes);
    }

    // A new user registers, redeems a code on the wallet page and comes back to a usable home.
    void registerRedeemAndLaunchReady()
    {
        switchMode();
        type("nameField", "starter9");
        type("passwordField", "secret123");
        type("confirmField", "secret123");
        press(Qt::Key_Return);
        QTRY_VERIFY(session->isSigned());
        QTRY_COMPARE(text("pillText"), Texts::Ui::newPill);
        click("mainButton");
        QTRY_COMPARE(session->page(), Session::Page::Wallet);
        QTRY_VERIFY(shown("codeField"));
        type("codeField", "LUMORA-TRY-100");
        click("redeemButton");
        QTRY_VERIFY(!session->busy());
        QVERIFY2(!session->failed(), qPrintable(session->notice()));
        click("nav0");
        QTRY_COMPARE(session->page(), Session::Page::Home);
        QTRY_VERIFY(!session->busy());
        QTRY_COMPARE(text("pillText"), QStringLiteral("授权就绪 · 3 个可用模型"));
        QCOMPARE(text("mainButton"), Texts::Ui::launch);
        QCOMPARE(text("creditAmount"), QStringLiteral("100"));
        QCOMPARE(text("percent"), QStringLiteral("100%"));
        QVERIFY(shown("modelCard"));
        QVERIFY(usable(find("terminalButton")));
    }

    // A field whose window is closed shows no cursor, whose blinking would wake the program
    // twice a second in the tray: here the redeem field, holding the keyboard when it closes.
    void closedWindowKeepsNoCursor()
    {
        signIn("demo", "demo1234");
        QVERIFY(!find("passwordField")->property("cursorVisible").toBool());
        click("nav1");
        QTRY_VERIFY(session->page() == Session::Page::Wallet && !session->busy());
        type("codeField", "");
        QQuickItem *field = find("codeField");
        QTRY_VERIFY(field->property("cursorVisible").toBool());

        // Closed as its close control does, to the tray (which keeps the program running).
        Shell::instance()->setTray(true);
        window->close();
        Shell::instance()->setTray(false);
        QTRY_VERIFY(!window->isVisible());
        QTRY_VERIFY(!field->property("cursorVisible").toBool());
    }

    void modeSwitchKeepsNameAndPassword()
    {
        // A failure first, so that there is a notice to clear.
        type("nameField", "demo");
        type("passwordField", "wrong-one");
        click("submitButton");
        QTRY_VERIFY(session->failed());
        QTRY_VERIFY(!session->busy());

        switchMode();
        QCOMPARE(session->notice(), QString());
        QCOMPARE(text("noticePlain", "welcomeStatus"), QString());
        QCOMPARE(text("nameField"), QStringLiteral("demo"));
        QCOMPARE(text("passwordField"), QStringLiteral("wrong-one"));
        // The failure icon stays until the next operation starts.
        QVERIFY(session->failed());

        type("confirmField", "something");
        switchMode();
        QCOMPARE(form()->confirm(), QString());
        QCOMPARE(text("confirmField"), QString());
        QCOMPARE(text("nameField"), QStringLiteral("demo"));
        QCOMPARE(form()->password(), QStringLiteral("wrong-one"));
    }

    void failureShowsRelayMessage()
    {
        type("nameField", "demo");
        type("passwordField", "not-it");
        press(Qt::Key_Return);
        QTRY_VERIFY(session->failed());
        QTRY_COMPARE(text("noticePlain", "welcomeStatus"), QStringLiteral("账号或密码错误。"));
        QVERIFY(shown("failureIcon", "welcomeStatus"));
        QVERIFY(shown("noticePlain", "welcomeStatus"));
        QVERIFY(!session->isSigned());
        // What was typed stays for another try.
        QCOMPARE(text("passwordField"), QStringLiteral("not-it"));
    }

    void busyDisablesContent()
    {
        relay.fault("/login", {{"delay", 1500}});
        type("nameField", "demo");
        type("passwordField", "demo1234");
        press(Qt::Key_Return);
        QTRY_VERIFY(session->busy());
        QVERIFY(!usable(find("submitButton")));
        QVERIFY(!usable(find("switchButton")));
        QVERIFY(!usable(find("nameField")));
        QVERIFY(shown("spinner", "welcomeStatus"));
        click("switchButton");
        QVERIFY(!form()->signup());
        QTRY_VERIFY(session->isSigned());
        QTRY_VERIFY(usable(find("refreshButton")));
    }

    void usableAccountHome()
    {
        relay.patchAccount(
            "demo",
            {{"credit", 9990}, {"total", 10000}, {"held", 0}, {"queued", 2}, {"legacy", 0}});
        signIn("demo", "demo1234");
        QTRY_VERIFY(shown("greetingCard"));
        QCOMPARE(text("greetingText"), Texts::Ui::readyGreeting);
        QCOMPARE(text("pillText"), QStringLiteral("授权就绪 · 3 个可用模型"));
        QCOMPARE(find<QObject>("pillSymbol")->property("symbolName").toString(),
                 QStringLiteral("check-circle"));
        QCOMPARE(text("mainButton"), Texts::Ui::launch);
        QCOMPARE(text("creditAmount"), QStringLiteral("0.999"));
        QCOMPARE(text("percent"), QStringLiteral("99%"));
        QCOMPARE(text("totalLine"), QStringLiteral("总额度 1 积分"));
        QCOMPARE(text("planName"), QStringLiteral("专业版"));
        QVERIFY(shown("modelCard"));
        QCOMPARE(text("modelLine"), QStringLiteral("默认模型 · GPT-6.3 Astra"));
        QVERIFY(shown("note"));
        QCOMPARE(text("note"), QStringLiteral("结算中 0 积分 · 待生效 2 期 · 历史额度 0 积分"));
        QVERIFY(usable(find("terminalButton")));
        QVERIFY(usable(find("testButton")));
    }

    void controlsWhenNotUsable_data()
    {
        QTest::addColumn<qint64>("credit");
        QTest::newRow("no credit left") << qint64(0);
        QTest::newRow("negative credit") << qint64(-500);
    }
    void controlsWhenNotUsable()
    {
        QFETCH(qint64, credit);
        relay.patchAccount("demo", {{"credit", credit}, {"total", 10000}});
        signIn("demo", "demo1234");
        QTRY_VERIFY(shown("modelCard"));
        QVERIFY(!usable(find("terminalButton")));
        QVERIFY(!usable(find("testButton")));
        QVERIFY(usable(find("originalButton")));
        QCOMPARE(text("mainButton"), Texts::Ui::redeemQuota);
        QCOMPARE(text("percent"), credit < 0 ? QStringLiteral("-5%") : QStringLiteral("0%"));

        QSignalSpy folders(&session->launch(), &LaunchFlow::folderAsked);
        click("testButton");
        click("terminalButton");
        QVERIFY(!session->launch().testing());
        QCOMPARE(folders.count(), 0);
    }

    // A screen reader hears the orb and the usage bar give the percentage the page writes beside
    // them: truncated toward zero, and below zero for a negative balance.
    void gaugesSayThePagePercentage_data()
    {
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<QString>("percent");
        QTest::newRow("0.999") << qint64(9990) << "99%";
        QTest::newRow("negative credit") << qint64(-500) << "-5%";
    }
    void gaugesSayThePagePercentage()
    {
        QFETCH(qint64, credit);
        QFETCH(QString, percent);
        QAccessible::setActive(true);
        relay.patchAccount("demo", {{"credit", credit}, {"total", 10000}});
        signIn("demo", "demo1234");
        QTRY_VERIFY(shown("greetingCard"));
        QCOMPARE(text("percent"), percent);
        for (const char *gauge : {"homeOrb", "usageBar"}) {
            QAccessibleInterface *face =
                QAccessible::queryAccessibleInterface(find(QLatin1String(gauge)));
            QVERIFY2(face, gauge);
            QCOMPARE(face->text(QAccessible::Name), percent);
        }
    }

    // Assistive technology finds each control by its visible text and presses it like a click.
    void accessiblePress_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("page");
        QTest::newRow("sidebar entry") << "nav1" << Texts::Ui::walletPage << 1;
        QTest::newRow("another entry") << "nav2" << Texts::Ui::historyPage << 2;
        QTest::newRow("main button, not usable") << "mainButton" << Texts::Ui::redeemQuota << 1;
        QTest::newRow("to the wallet") << "walletButton"
                                       << "兑换积分  →" << 1;
        QTest::newRow("refresh") << "refreshButton"
                                 << "刷新" << 0;
        QTest::newRow("sign-out") << "logoutButton"
                                  << "退出登录" << 0;
    }
    void accessiblePress()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(int, page);
        QAccessible::setActive(true);
        relay.patchAccount("demo", {{"credit", 0}, {"total", 10000}});
        signIn("demo", "demo1234");
        QTRY_VERIFY(shown(control));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(find(control));
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), name);
        QVERIFY(face->actionInterface());
        QSignalSpy asked(session.get(), &Session::logoutAsked);
        const int refreshes = relay.count("/me");
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!session->busy());
        QCOMPARE(session->page(), Session::Page(page));
        if (control.startsWith("nav") || control == "refreshButton")
            QTRY_COMPARE(relay.count("/me"), refreshes + 1);
        QCOMPARE(asked.count(), control == "logoutButton" ? 1 : 0);
    }

    void accessibleSignIn()
    {
        QAccessible::setActive(true);
        QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(find("switchButton"));
        QCOMPARE(toggle->text(QAccessible::Name), Texts::Ui::toSignUp);
        toggle->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(form()->signup());
        toggle->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!form()->signup());

        QCOMPARE(QAccessible::queryAccessibleInterface(find("nameField"))->text(QAccessible::Name),
                 QStringLiteral("账号"));
        form()->setName(QStringLiteral("demo"));
        form()->setPassword(QStringLiteral("demo1234"));
        QAccessibleInterface *submit = QAccessible::queryAccessibleInterface(find("submitButton"));
        QCOMPARE(submit->text(QAccessible::Name), Texts::Ui::signInAction);
        submit->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(session->isSigned());
    }

    // "终端" asks for a project folder with the chooser; cancelling it starts nothing.
    void terminalAsksForFolder()
    {
        signIn("demo", "demo1234");
        session->setNotice(QStringLiteral("之前的提示"));
        QSignalSpy asked(&session->launch(), &LaunchFlow::folderAsked);
        click("terminalButton");
        QTRY_COMPARE(asked.count(), 1);
        // The test desktop's portal stand-in serves no chooser: ours comes.
        QObject *chooser = nullptr;
        QTRY_VERIFY((chooser = find<QObject>("folders")));
        QTRY_VERIFY(chooser->property("visible").toBool());
        QCOMPARE(chooser->property("acceptLabel").toString(), Texts::Session::folderAccept);

        QVERIFY(QMetaObject::invokeMethod(chooser, "reject"));
        QTRY_VERIFY(!chooser->property("visible").toBool());
        QVERIFY(!session->busy());
        QCOMPARE(session->notice(), QStringLiteral("之前的提示"));
        QCOMPARE(relay.count("/launch"), 0);
    }

    // With recent project folders, "终端" opens a menu of them and "选择文件夹…", walked with the
    // keyboard: Return opens it on the first folder, the arrows move, Escape closes it back onto
    // the button; "选择文件夹…" asks for the chooser; a folder gone is dropped when the menu is
    // opened, and one gone since it opened is dropped with the notice before any grant; with none
    // left, "终端" asks for the chooser at once, as it does without recent folders.
    void terminalMenuByKeys()
    {
        signIn("demo", "demo1234");
        QTemporaryDir projects;
        QVERIFY(projects.isValid());
        const QString one = projects.filePath("alpha");
        const QString two = projects.filePath("beta_two");
        QVERIFY(QDir().mkpath(one) && QDir().mkpath(two));
        const QString profile = session->profile();
        Recent &recent = session->launch().recent();
        const auto forget = qScopeGuard([&] {
            recent.forget(profile, one);
            recent.forget(profile, two);
        });
        recent.remember(profile, two);
        recent.remember(profile, one);
        QSignalSpy asked(&session->launch(), &LaunchFlow::folderAsked);

        QObject *menu = find<QObject>("terminalMenu");
        QVERIFY(menu);
        QVERIFY(tabTo("terminalButton"));
        press(Qt::Key_Return);
        QTRY_VERIFY(menu->property("opened").toBool());
        QTRY_COMPARE(focusedName(), QStringLiteral("recentFolder0"));
        QCOMPARE(focused()->property("text").toString(), QStringLiteral("alpha"));
        QCOMPARE(focused()->property("detail").toString(), one);
        QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(focused());
        QVERIFY(heard);
        QCOMPARE(heard->role(), QAccessible::MenuItem);
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("alpha"));
        QCOMPARE(heard->text(QAccessible::Description), one);
        // A picture of the open menu, for a person to look at.
        if (const QString gallery = qEnvironmentVariable("LUMORA_GALLERY");
            !gallery.isEmpty() && QDir().mkpath(gallery)) {
            QTRY_VERIFY(!find("welcome")->isVisible());
            QQuickTest::qWaitForPolish(window.get());
            window->grabWindow().save(gallery + QStringLiteral("/terminal-menu.png"));
        }
        press(Qt::Key_Down);
        QTRY_COMPARE(focusedName(), QStringLiteral("recentFolder1"));
        QCOMPARE(focused()->property("text").toString(), QStringLiteral("beta_two"));
        press(Qt::Key_Down);
        QTRY_COMPARE(focusedName(), QStringLiteral("chooseFolder"));
        QCOMPARE(focused()->property("text").toString(), QStringLiteral("选择文件夹…"));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTRY_COMPARE(focusedName(), QStringLiteral("terminalButton"));
        QCOMPARE(asked.count(), 0);

        // "选择文件夹…": today's chooser.
        press(Qt::Key_Return);
        QTRY_VERIFY(menu->property("opened").toBool());
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QTRY_COMPARE(focusedName(), QStringLiteral("chooseFolder"));
        press(Qt::Key_Return);
        QTRY_COMPARE(asked.count(), 1);
        QObject *chooser = nullptr;
        QTRY_VERIFY((chooser = find<QObject>("folders")));
        QTRY_VERIFY(chooser->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(chooser, "reject"));
        QTRY_VERIFY(!chooser->property("visible").toBool());
        QTRY_VERIFY(!menu->property("visible").toBool());

        // Gone before the menu opens: not offered. Gone while it is open: dropped on Return.
        QVERIFY(QDir(two).removeRecursively());
        QTRY_COMPARE(focusedName(), QStringLiteral("terminalButton"));
        press(Qt::Key_Return);
        QTRY_VERIFY(menu->property("opened").toBool());
        QTRY_COMPARE(focusedName(), QStringLiteral("recentFolder0"));
        QVERIFY(!find("recentFolder1"));
        QVERIFY(QDir(one).removeRecursively());
        press(Qt::Key_Return);
        QTRY_COMPARE(session->notice(),
                     QStringLiteral("文件夹“alpha”已不存在，已从最近使用中移除。"));
        QVERIFY(session->failed());
        QCOMPARE(relay.count("/launch"), 0);
        QVERIFY(recent.kept(profile).isEmpty());

        // None left: the chooser at once.
        QTRY_COMPARE(focusedName(), QStringLiteral("terminalButton"));
        press(Qt::Key_Return);
        QTRY_COMPARE(asked.count(), 2);
        QVERIFY(!menu->property("visible").toBool());
        QTRY_VERIFY(chooser->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(chooser, "reject"));
    }

    void selectedEntryStillRefreshes()
    {
        signIn("demo", "demo1234");
        QTRY_VERIFY(shown("dot0"));
        QVERIFY(!shown("dot1"));
        relay.patchAccount("demo", {{"credit", 12345}});
        const int before = relay.count("/me");
        click("nav0");
        QTRY_COMPARE(relay.count("/me"), before + 1);
        QTRY_COMPARE(text("creditAmount"), QStringLiteral("1.2345"));
        QCOMPARE(session->page(), Session::Page::Home);

        click("nav2");
        QTRY_COMPARE(session->page(), Session::Page::History);
        QTRY_COMPARE(relay.count("/me"), before + 2);
        QCOMPARE(text("pageTitle"), Texts::Ui::historyPage);
        QTRY_VERIFY(shown("dot2"));
        QVERIFY(!shown("dot0"));
    }

    void lineTestDialog()
    {
        signIn("demo", "demo1234");
        click("testButton");
        QTRY_VERIFY(session->launch().testing());
        QObject *dialog = find<QObject>("lineTest");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(text("alertTitle", "lineTest"), QStringLiteral("测试当前模型？"));
        QCOMPARE(text("alertMessage", "lineTest"),
                 QStringLiteral("将向上游发送一次简短请求，按正常价格结算。"));
        QCOMPARE(text("alertButton0", "lineTest"), QStringLiteral("发送请求"));
        QCOMPARE(text("alertButton1", "lineTest"), QStringLiteral("取消"));

        click("alertButton1", "lineTest");
        QTRY_VERIFY(!session->launch().testing());
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(relay.count("/probe"), 0);

        click("testButton");
        QTRY_VERIFY(dialog->property("opened").toBool());
        click("alertButton0", "lineTest");
        QTRY_VERIFY(!session->launch().testing());
        // The test streams a model reply and re-reads the account: give a loaded machine time.
        QTRY_VERIFY_WITH_TIMEOUT(!session->busy(), 30000);
        QVERIFY2(!session->failed(), qPrintable(session->notice()));
        QVERIFY2(
            session->notice() == Texts::Session::linePassed,
            qPrintable(
                QStringLiteral("notice \"%1\", relay saw: %2").arg(session->notice(), paths())));
        QCOMPARE(relay.count("/probe"), 1);
        QTRY_COMPARE(text("noticeText", "status"), Texts::Session::linePassed);
    }

    void signOutConfirmation()
    {
        signIn("demo", "demo1234");
        click("logoutButton");
        QObject *dialog = find<QObject>("logout");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(text("alertTitle", "logout"), Texts::Session::logoutMessage);
        QCOMPARE(text("alertMessage", "logout"), Texts::Session::logoutDetail);
        QCOMPARE(text("alertButton0", "logout"), Texts::Session::logoutConfirm);
        QCOMPARE(text("alertButton1", "logout"), Texts::Session::logoutCancel);

        click("alertButton1", "logout");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(session->isSigned());

        click("logoutButton");
        QTRY_VERIFY(dialog->property("opened").toBool());
        press(Qt::Key_Return);
        QTRY_VERIFY(!session->isSigned());
        QTRY_VERIFY(shown("welcome"));
        QCOMPARE(session->notice(), Texts::Session::signedOut);
        QTRY_COMPARE(text("noticePlain", "welcomeStatus"), Texts::Session::signedOut);
    }

    // The plan's validity line follows the clock while it is on screen: the period ends and the
    // line says so, with no new account record.
    void validityFollowsClock()
    {
        const qint64 ends = QDateTime::currentSecsSinceEpoch() + 5;
        relay.patchAccount("demo", {{"ends", ends}});
        signIn("demo", "demo1234");
        QTRY_VERIFY(shown("expiry"));
        QVERIFY2(text("expiry").startsWith(QStringLiteral("剩余 1 天  ·  ")),
                 qPrintable(text("expiry")));
        const int reads = relay.count("/me") + relay.count("/login");
        QTRY_VERIFY_WITH_TIMEOUT(text("expiry").startsWith(Texts::Session::expired), 20000);
        QCOMPARE(text("expiry"), session->expiry());
        QCOMPARE(relay.count("/me") + relay.count("/login"), reads);
    }

    // Signing out from the tray while an action waits on a slow relay frees the window at once:
    // a sign-in typed right after it reaches the relay.
    void signOutFreesWindow()
    {
        signIn("demo", "demo1234");
        relay.fault("/me", {{"delay", 20000}});
        click("nav0");
        QTRY_COMPARE(relay.count("/me"), 1);
        QTRY_VERIFY(!usable(find("content")));

        session->confirmLogout(); // as the tray panel's "退出登录" does
        QObject *dialog = find<QObject>("logout");
        QTRY_VERIFY(dialog->property("opened").toBool());
        click("alertButton0", "logout");
        QTRY_VERIFY(!session->isSigned());
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(usable(find("content")));
        QTRY_VERIFY(!shown("workspace")); // faded out, no longer over the sign-in card

        signIn("demo", "demo1234");
        QCOMPARE(relay.count("/login"), 2);
        QVERIFY2(!session->failed(), qPrintable(session->notice()));
    }

    // The folder chooser and the line-test confirmation belong to the account that asked: they
    // close when it signs out, and an answer given after that starts nothing.
    void signOutWithdrawsQuestions_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("folder chooser") << "terminalButton"
                                        << "folders";
        QTest::newRow("line-test confirmation") << "testButton"
                                                << "lineTest";
    }
    void signOutWithdrawsQuestions()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        signIn("demo", "demo1234");
        click(button);
        QTRY_VERIFY(find<QObject>(dialog));
        QObject *question = find<QObject>(dialog);
        QTRY_VERIFY(question->property("visible").toBool());

        session->confirmLogout();
        QTRY_VERIFY(find<QObject>("logout")->property("opened").toBool());
        click("alertButton0", "logout");
        QTRY_VERIFY(!session->isSigned());
        QTRY_VERIFY(!question->property("visible").toBool());
        QVERIFY(!session->launch().testing());

        // Late answers: the chooser's folder, the confirmation's "发送请求".
        const int asked = relay.count("/me");
        session->launch().answerFolder(QUrl::fromLocalFile(QDir::currentPath()));
        session->launch().runLineTest();
        QVERIFY(!session->busy());
        QCOMPARE(session->notice(), Texts::Session::signedOut);
        QCOMPARE(relay.count("/me"), asked);
    }

    // Each carousel shows the first model whenever it comes on screen: the welcome page's after
    // a sign-out, the home page's after a sign-in, a page change or the window shown again.
    void carouselStartsOver()
    {
        // The carousel of the orb named `orb`, once it is on screen.
        auto carousel = [&](const QString &orb) -> CarouselFace * {
            QQuickItem *item = find("carousel", orb);
            if (!item || !QTest::qWaitFor([&] { return shown(item); })) return nullptr;
            return item->property("face").value<CarouselFace *>();
        };
        // Lets `face` move on by a model or two, then slows it down again.
        auto turn = [](CarouselFace *face) {
            face->setInterval(40);
            QSignalSpy step(face, &CarouselFace::advanced);
            const bool moved = step.wait() && face->index() > 0;
            face->setInterval(60000);
            return moved;
        };

        CarouselFace *welcome = carousel("welcomeOrb");
        QVERIFY(welcome);
        QCOMPARE(welcome->index(), 0);
        QVERIFY(turn(welcome));

        signIn("demo", "demo1234");
        CarouselFace *home = carousel("homeOrb");
        QVERIFY(home);
        QCOMPARE(home->index(), 0);
        QVERIFY(turn(home));

        // The welcome page gone from the screen, so that the sign-out brings it back on.
        QTRY_VERIFY(!shown("welcome"));
        click("logoutButton");
        QTRY_VERIFY(find<QObject>("logout")->property("opened").toBool());
        click("alertButton0", "logout");
        QTRY_VERIFY(!session->isSigned());
        QTRY_VERIFY(shown(find("carousel", "welcomeOrb")));
        QCOMPARE(welcome->index(), 0);
        QCOMPARE(welcome->name(), QStringLiteral("GPT-6.3 Astra"));
        QVERIFY(turn(welcome));

        // Clicks reach the sign-in card once the signed-in layout has faded out above it.
        QTRY_VERIFY(!shown("workspace"));
        signIn("demo", "demo1234");
        QVERIFY(session->isSigned());
        QCOMPARE(carousel("homeOrb"), home);
        QCOMPARE(home->index(), 0);
        QVERIFY(turn(home));

        click("nav1");
        QTRY_VERIFY(session->page() == Session::Page::Wallet && !session->busy());
        click("nav0");
        QTRY_VERIFY(session->page() == Session::Page::Home && !session->busy());
        home = carousel("homeOrb");
        QVERIFY(home);
        QCOMPARE(home->index(), 0);
        QVERIFY(turn(home));

        window->hide();
        QTRY_VERIFY(!home->turning());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(home->turning());
        QCOMPARE(home->index(), 0);
    }

    // Keys in the window's dialogs, opened and answered with the keyboard alone: Return and
    // Space press the focused button, Return takes the default only while no other button has
    // the keyboard, Escape cancels; what reached the relay says which answer was taken. An answer
    // that leaves the window as it was gives the keyboard back to the button that opened it.
    void keysInDialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("button"); // Tabbed to before the key; empty: the dialog itself
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("taken"); // the default's action ran
        for (const char *dialog : {"logout", "lineTest"}) {
            const QString d = QString::fromLatin1(dialog);
            QTest::newRow(qPrintable(d + QStringLiteral(", Return")))
                << d << QString() << int(Qt::Key_Return) << true;
            QTest::newRow(qPrintable(d + QStringLiteral(", Enter")))
                << d << QString() << int(Qt::Key_Enter) << true;
            QTest::newRow(qPrintable(d + QStringLiteral(", Escape")))
                << d << QString() << int(Qt::Key_Escape) << false;
            QTest::newRow(qPrintable(d + QStringLiteral(", Return on 取消")))
                << d << "alertButton1" << int(Qt::Key_Return) << false;
            QTest::newRow(qPrintable(d + QStringLiteral(", Space on 取消")))
                << d << "alertButton1" << int(Qt::Key_Space) << false;
            QTest::newRow(qPrintable(d + QStringLiteral(", Return on the default")))
                << d << "alertButton0" << int(Qt::Key_Return) << true;
            QTest::newRow(qPrintable(d + QStringLiteral(", Space on the default")))
                << d << "alertButton0" << int(Qt::Key_Space) << true;
        }
    }
    void keysInDialogs()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(bool, taken);
        signIn("demo", "demo1234");
        const QString opener = dialog == "logout" ? "logoutButton" : "testButton";
        QVERIFY2(tabTo(opener), qPrintable(focusedName()));
        QVERIFY(ringed());
        press(Qt::Key_Return);
        QTRY_VERIFY(find<QObject>(dialog) && find<QObject>(dialog)->property("opened").toBool());
        if (!button.isEmpty()) {
            QVERIFY2(tabTo(button), qPrintable(focusedName()));
            QVERIFY(ringed());
        }
        press(Qt::Key(key));
        QTRY_VERIFY(!find<QObject>(dialog)->property("visible").toBool());

        const QString path = dialog == "logout" ? "/logout" : "/probe";
        if (taken) {
            QTRY_COMPARE(relay.count(path), 1);
            QTRY_VERIFY_WITH_TIMEOUT(!session->busy(), 30000);
            QTRY_COMPARE(session->isSigned(), dialog != "logout");
            return;
        }
        // A taken answer starts its action at once (the session is busy before the dialog's
        // answer returns): nothing started, nothing sent.
        QVERIFY(!session->busy());
        QVERIFY(!session->launch().testing());
        QVERIFY(session->isSigned());
        QCOMPARE(relay.count(path), 0);
        QTRY_COMPARE(focusedName(), opener);
        QVERIFY(ringed());
    }

    // Return in a field does what the button beside it does, while that button can be pressed.
    void returnInWalletFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("requests");
        QTest::newRow("redeem code") << "codeField"
                                     << "LUMORA-TRY-100"
                                     << "/redeem" << 1;
        QTest::newRow("redeem code, nothing typed") << "codeField"
                                                    << ""
                                                    << "/redeem" << 0;
        QTest::newRow("custom amount") << "customField"
                                       << "500"
                                       << "/billing/checkout" << 1;
        QTest::newRow("custom amount, nothing typed") << "customField"
                                                      << ""
                                                      << "/billing/checkout" << 0;
    }
    void returnInWalletFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, path);
        QFETCH(int, requests);
        session->payment().opener = [](const QUrl &) { return true; };
        signIn("demo", "demo1234");
        QVERIFY(tabTo("nav1"));
        press(Qt::Key_Return);
        QTRY_VERIFY(session->page() == Session::Page::Wallet && !session->busy());
        QVERIFY2(tabTo(field), qPrintable(focusedName()));
        for (const QChar c : typed)
            QTest::keyClick(window.get(), c.toLatin1());
        press(Qt::Key_Return);
        if (requests > 0) QTRY_COMPARE(relay.count(path), requests);
        QTRY_VERIFY_WITH_TIMEOUT(!session->busy(), 20000);
        QCOMPARE(relay.count(path), requests);
        session->payment().cancelPayment();
    }

    // Tab and Backtab go round every page and dialog and come back where they started: no key
    // trap, and every stop on screen (a page scrolls its focused control into view). The
    // records and the chart's days are one stop each.
    void tabGoesRound_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("stops"); // among the stops, by name
        const QStringList frame{"nav0",         "nav1",         "nav2", "accountMenuButton",
                                "logoutButton", "refreshButton"};
        QTest::newRow("home") << 0 << ""
                              << frame + QStringList{"mainButton", "walletButton", "terminalButton",
                                                     "testButton", "originalButton"};
        QTest::newRow("wallet") << 1 << ""
                                << frame + QStringList{"customField", "codeField", "rateToggle"};
        QTest::newRow("history") << 2 << ""
                                 << frame + QStringList{"bars", "exportButton", "records"};
        QTest::newRow("sign-out dialog")
            << 0 << "logout" << QStringList{"alertButton0", "alertButton1"};
        QTest::newRow("line-test dialog")
            << 0 << "lineTest" << QStringList{"alertButton0", "alertButton1"};
    }
    void tabGoesRound()
    {
        QFETCH(int, page);
        QFETCH(QString, dialog);
        QFETCH(QStringList, stops);
        relay.patchAccount("demo", {{"held", 100}, {"queued", 1}});
        signIn("demo", "demo1234");
        if (page != 0) {
            QVERIFY(tabTo("nav" + QString::number(page)));
            press(Qt::Key_Return);
            QTRY_VERIFY(session->page() == Session::Page(page) && !session->busy());
        }
        QQuickItem *within = nullptr;
        if (!dialog.isEmpty()) {
            QVERIFY(tabTo(dialog == "logout" ? "logoutButton" : "testButton"));
            press(Qt::Key_Return);
            QTRY_VERIFY(find<QObject>(dialog)->property("opened").toBool());
            within = find<QObject>(dialog)->property("contentItem").value<QQuickItem *>();
        }
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            QTest::keyClick(window.get(), key);
            QQuickItem *first = focused();
            QVERIFY(first);
            QStringList seen;
            for (int i = 0; i < 60; ++i) {
                QQuickItem *now = focused();
                QVERIFY(now);
                if (within) QVERIFY2(inside(now, within), qPrintable(now->objectName()));
                // Scrolled into view once the page's motion has settled.
                QTRY_VERIFY2(inWindow(now), qPrintable(now->objectName()));
                // The record marked holds the keyboard for the list.
                seen << (now->objectName().startsWith("record") ? QStringLiteral("records")
                                                                : now->objectName());
                QTest::keyClick(window.get(), key);
                if (focused() == first) break;
            }
            QCOMPARE(focused(), first);
            for (const QString &stop : stops)
                QVERIFY2(seen.count(stop) == 1, qPrintable(stop + " in " + seen.join(' ')));
        }
    }

    // The keyboard goes where the person is: after signing in to the home page's first control,
    // after a page change to the new page's first control, after a redeem that moves to the home
    // page to its first control again.
    void focusFollowsThePerson()
    {
        type("nameField", "demo");
        type("passwordField", "demo1234");
        press(Qt::Key_Return);
        QTRY_VERIFY(session->isSigned() && !session->busy());
        QTRY_COMPARE(focusedName(), QStringLiteral("mainButton"));

        QVERIFY(tabTo("nav2"));
        press(Qt::Key_Return);
        QTRY_VERIFY(session->page() == Session::Page::History && !session->busy());
        QQuickItem *page = find<QObject>("page")->property("item").value<QQuickItem *>();
        QTRY_VERIFY(focused() && inside(focused(), page));
        QVERIFY(ringed() || focusedName() == "bars" || focusedName() == "records");

        QVERIFY(tabTo("nav1"));
        press(Qt::Key_Return);
        QTRY_VERIFY(session->page() == Session::Page::Wallet && !session->busy());
        QVERIFY(tabTo("codeField"));
        for (const char c : QByteArray("LUMORA-TRY-100"))
            QTest::keyClick(window.get(), c);
        press(Qt::Key_Return);
        QTRY_COMPARE(relay.count("/redeem"), 1);
        QTRY_VERIFY(session->page() == Session::Page::Home && !session->busy());
        QVERIFY2(!session->failed(), qPrintable(session->notice()));
        QTRY_COMPARE(focusedName(), QStringLiteral("mainButton"));
        QVERIFY(ringed());
    }

    // The wallet page scrolls with the keys its controls leave alone.
    void pageKeysScroll()
    {
        signIn("demo", "demo1234");
        QVERIFY(tabTo("nav1"));
        press(Qt::Key_Return);
        QTRY_VERIFY(session->page() == Session::Page::Wallet && !session->busy());
        QVERIFY(tabTo("rateToggle"));
        QObject *page = find<QObject>("page")->property("item").value<QObject *>();
        const qreal bottom =
            page->property("contentHeight").toReal() - page->property("height").toReal();
        QVERIFY(bottom > 0);
        press(Qt::Key_Home);
        QTRY_COMPARE(page->property("contentY").toReal(), 0.0);
        press(Qt::Key_PageDown);
        QTRY_VERIFY(page->property("contentY").toReal() > 0);
        press(Qt::Key_End);
        QTRY_COMPARE(page->property("contentY").toReal(), bottom);
        press(Qt::Key_Up);
        QTRY_VERIFY(page->property("contentY").toReal() < bottom);
    }

    // The history's chart and records take the arrow keys inside their one stop; the focused
    // day shows its tip, and what a screen reader hears is the day's or the record's text.
    void arrowsInsideHistory()
    {
        QAccessible::setActive(true);
        relay.patchAccount("demo", {{"credit", 1000}});
        signIn("demo", "demo1234");
        QVERIFY(tabTo("nav2"));
        press(Qt::Key_Return);
        QTRY_VERIFY(session->page() == Session::Page::History && !session->busy());

        QVERIFY2(tabTo("bars"), qPrintable(focusedName()));
        const auto heard = [](QQuickItem *item) {
            return QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name);
        };
        QQuickItem *bars = focused();
        QTRY_VERIFY(shown("dayTip"));
        QCOMPARE(heard(bars), find("bar29")->property("tip").toString());
        QCOMPARE(text("dayTipText"), find("bar29")->property("tip").toString());
        press(Qt::Key_Left);
        QTRY_COMPARE(text("dayTipText"), find("bar28")->property("tip").toString());
        QCOMPARE(heard(bars), find("bar28")->property("tip").toString());
        press(Qt::Key_Home);
        QTRY_COMPARE(heard(bars), find("bar0")->property("tip").toString());

        if (!shown("records")) return; // an account without records has no list
        // The record marked holds the keyboard: a screen reader hears it.
        QVERIFY2(tabTo("record0"), qPrintable(focusedName()));
        QQuickItem *list = find("records");
        const QString first = heard(focused());
        QCOMPARE(first, heard(find("record0")));
        press(Qt::Key_Down);
        QTRY_COMPARE(focusedName(), QStringLiteral("record1"));
        QCOMPARE(list->property("currentIndex").toInt(), 1);
        press(Qt::Key_Up);
        QTRY_COMPARE(heard(focused()), first);
        // One Tab leaves the list, whatever row is marked.
        press(Qt::Key_End);
        QTRY_VERIFY(focusedName() != "record0");
        press(Qt::Key_Tab);
        QVERIFY(!inside(focused(), list));
    }

    // Where the ready line stands, the home page says why an account cannot launch.
    void standing_data()
    {
        QTest::addColumn<QJsonObject>("members");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("main");
        QTest::newRow("ready") << QJsonObject{} << "授权就绪 · 3 个可用模型"
                               << Texts::Ui::readyGreeting << Texts::Ui::launch;
        QTest::newRow("period ended")
            << QJsonObject{{"ends", qint64(946684800)}} << Texts::Ui::expiredPill
            << Texts::Ui::expiredGreeting << Texts::Ui::redeemQuota;
        QTest::newRow("credit used up")
            << QJsonObject{{"credit", -30405}, {"total", 10000}} << Texts::Ui::emptyPill
            << Texts::Ui::emptyGreeting << Texts::Ui::redeemQuota;
        QTest::newRow("credit at zero")
            << QJsonObject{{"credit", 0}, {"total", 10000}} << Texts::Ui::emptyPill
            << Texts::Ui::emptyGreeting << Texts::Ui::redeemQuota;
    }
    void standing()
    {
        QFETCH(QJsonObject, members);
        relay.patchAccount("demo", members);
        signIn("demo", "demo1234");
        QTRY_VERIFY(shown("greetingCard"));
        QTEST(text("pillText"), "pill");
        QTEST(text("greetingText"), "greeting");
        QTEST(text("mainButton"), "main");
        const bool ready = QTest::currentDataTag() == QByteArray("ready");
        QCOMPARE(usable(find("terminalButton")), ready);
        QCOMPARE(usable(find("testButton")), ready);
        // The disabled secondary buttons look it.
        QCOMPARE(find("terminalButton")->opacity(), ready ? 1.0 : 0.4);
        QCOMPARE(find("testButton")->opacity(), ready ? 1.0 : 0.4);
    }

    // Pictures of the window's states for a person to look at.
    void gallery_data()
    {
        QTest::addColumn<QString>("state");
        for (const char *state : {"welcome", "welcome-signin-failure", "welcome-signup-failure",
                                  "home-new", "home-usable-note", "line-test-dialog",
                                  "line-test-dialog-cancel-focused", "home-period-ended"})
            QTest::newRow(state) << QString::fromLatin1(state);
    }
    void gallery()
    {
        QFETCH(QString, state);
        const QString folder = qEnvironmentVariable("LUMORA_GALLERY");
        if (folder.isEmpty()) QSKIP("LUMORA_GALLERY names the folder for the pictures");
        QVERIFY(QDir().mkpath(folder));

        if (state == "welcome") {
            // As a first start shows it: nothing typed yet.
        } else if (state.startsWith("welcome")) {
            if (state.contains("signup")) {
                switchMode();
                type("nameField", "ab");
                type("passwordField", "secret123");
                type("confirmField", "secret124");
            } else {
                type("nameField", "demo");
                type("passwordField", "wrong-one");
            }
            click("submitButton");
            QTRY_VERIFY(session->failed());
        } else if (state == "home-new") {
            switchMode();
            type("nameField", "gallery1");
            type("passwordField", "secret123");
            type("confirmField", "secret123");
            press(Qt::Key_Return);
            QTRY_VERIFY(session->isSigned());
        } else {
            if (state == "home-period-ended")
                relay.patchAccount("demo", {{"ends", qint64(946684800)}});
            signIn("demo", "demo1234");
            if (state == "line-test-dialog-cancel-focused") {
                QVERIFY(tabTo("testButton"));
                press(Qt::Key_Return);
                QTRY_VERIFY(find<QObject>("lineTest")->property("opened").toBool());
                QVERIFY(tabTo("alertButton1"));
            }
            if (state == "home-usable-note") {
                // The note stands at the end of the page.
                QTRY_VERIFY(shown("note"));
                QObject *home = find<QObject>("home");
                home->setProperty("contentY", home->property("contentHeight").toReal() -
                                                  home->property("height").toReal());
            }
            if (state == "line-test-dialog") {
                click("testButton");
                QTRY_VERIFY(find<QObject>("lineTest")->property("opened").toBool());
            }
        }
        QTRY_VERIFY(!session->busy());
        // Let the layout switch and the springs settle.
        QTest::qWait(900);
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir(folder).filePath(state + QStringLiteral(".png"))));
    }
};

LUMORA_PORTAL_TEST_MAIN(TestMain)
#include "test_main.moc"
