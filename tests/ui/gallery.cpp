// The gallery: renders named states of the UI to <build>/gallery/<name>.png so that a person can
// look at every one of them. Adding a state is one row of the table in shots_data().
// A row's QML is an item of the Lumora module (shown on white with a margin) or a whole window.
// The main window's states after moving between its pages, with figures of every length from the
// development relay, are rows of windows_data().
#include "session/Session.h"
#include "tests/support/Drive.h"
#include "tests/support/Relay.h"
#include "tests/support/Scene.h"
#include "ui/Shell.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

namespace {

struct Use
{
    const char *name;
    int size;
    const char *ink;
    const char *ground; // empty: white with a hairline edge
    bool bold;
    const char *text;
    int textSize;
};

// The sheet of marks: one row per use, the mark beside its text on its ground, and its name
// and size.
QByteArray marks()
{
    const Use uses[] = {
        {"house", 15, "white", "black", false, "工作台", 13},
        {"gift", 15, "white", "black", false, "兑换积分", 13},
        {"chart-line", 15, "white", "black", false, "使用记录", 13},
        {"refresh", 13, "#6e6e6e", "", false, "刷新", 12},
        {"alert-circle", 14, "black", "", false, "兑换码无效。", 12},
        {"shield", 11, "#6e6e6e", "", false, "独立空间", 10},
        {"layers", 11, "#6e6e6e", "", false, "多模型支持", 10},
        {"check-circle", 11, "black", "#f0f0f0", false, "授权就绪 · 3 个可用模型", 11},
        {"clock", 11, "black", "#f0f0f0", false, "尚未兑换积分", 11},
        {"arrow-up-right", 14, "white", "#4242f5", false, "启动 Codex", 13},
        {"sparkles", 14, "white", "#4242f5", false, "兑换积分额度", 13},
        {"terminal", 13, "black", "", false, "终端", 12},
        {"waveform", 13, "black", "", false, "测试连接", 12},
        {"shield", 12, "#6e6e6e", "", false, "独立工作空间 · 保留原 Codex 配置", 11},
        {"clock-filled", 10, "#4242f5", "#f2f2fe", false, "标准版", 13},
        {"bolt", 18, "#2b2b2b", "#f5f5f5", true, "剩余额度", 11},
        {"crown", 18, "#2b2b2b", "#f5f5f5", true, "当前套餐", 11},
        {"layers-filled", 18, "#2b2b2b", "#f5f5f5", true, "默认模型", 13},
        {"chart-bars", 18, "#2b2b2b", "#f5f5f5", true, "每一次创造，都有迹可循", 12},
        {"sparkle", 23, "black", "#ebebeb", false, "", 11},
        {"sparkles", 27, "black", "#ebebeb", false, "", 11},
        {"chevron-right", 14, "#6e6e6e", "", false, "查看模型计费详情", 12},
        {"chevron-down", 14, "#6e6e6e", "", false, "查看模型计费详情", 12},
        {"close", 10, "#262626", "#9e9e9e", false, "", 10},
        {"minus", 10, "#262626", "#9e9e9e", false, "", 10},
    };
    QByteArray rows;
    for (const Use &u : uses) {
        rows += QByteArray("{ name: \"") + u.name + "\", size: " + QByteArray::number(u.size) +
                ", ink: \"" + u.ink + "\", ground: \"" + u.ground +
                "\", bold: " + (u.bold ? "true" : "false") + ", text: \"" + u.text +
                "\", textSize: " + QByteArray::number(u.textSize) + " },\n";
    }
    return "Grid { columns: 2; columnSpacing: 28; rowSpacing: 8; flow: Grid.TopToBottom; rows: 13\n"
           "  Repeater { model: [\n" +
           rows +
           "]\n"
           "    Row { required property var modelData; spacing: 10\n"
           "      Rectangle { width: 250; height: Math.max(34, modelData.size + 16); radius: 8\n"
           "        color: modelData.ground || \"white\"; border.width: modelData.ground ? 0 : 1\n"
           "        border.color: Theme.hairline\n"
           "        Row { x: 10; anchors.verticalCenter: parent.verticalCenter; spacing: 6\n"
           "          Symbol { name: modelData.name; size: modelData.size; color: modelData.ink\n"
           "            weight: modelData.bold ? Font.DemiBold : Font.Normal\n"
           "            anchors.verticalCenter: parent.verticalCenter }\n"
           "          Text { text: modelData.text; font.family: Theme.sans\n"
           "            font.pixelSize: modelData.textSize; color: modelData.ink\n"
           "            anchors.verticalCenter: parent.verticalCenter } } }\n"
           "      Text { width: 170; anchors.verticalCenter: parent.verticalCenter\n"
           "        text: modelData.name + \"  \" + modelData.size; font.family: Theme.mono\n"
           "        font.pixelSize: 10; color: Theme.mute } } } }";
}

} // namespace

class Gallery : public QObject
{
    Q_OBJECT

private:
    QDir out;
    std::unique_ptr<Relay> relay;

    // The main window over `session`, signed in as demo.
    static void openDemo(QQmlEngine &engine, Session &session,
                         std::unique_ptr<QQuickWindow> &window)
    {
        Shell::prepare(&engine);
        Scene::openMain(engine, session, window, false);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(signInAs(session, QStringLiteral("demo"), QStringLiteral("demo1234")),
                 qPrintable(session.notice()));
    }

private slots:
    void initTestCase()
    {
        Shell::applyLook();
        const QString dir = qEnvironmentVariable("LUMORA_GALLERY");
        QVERIFY2(!dir.isEmpty(), "LUMORA_GALLERY names the folder for the pictures");
        QVERIFY(QDir().mkpath(dir));
        out = QDir(dir);
    }

    void shots_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::newRow("orb-ratio-0") << QByteArray("EnergyOrb { ratio: 0 }");
        QTest::newRow("orb-ratio-0.5") << QByteArray("EnergyOrb { ratio: 0.5 }");
        QTest::newRow("orb-ratio-1.7") << QByteArray("EnergyOrb { ratio: 1.7 }");
        QTest::newRow("orb-tilted")
            << QByteArray("EnergyOrb { ratio: 0.7; Component.onCompleted: orb.track(30, 40) }");
        QTest::newRow("carousel") << QByteArray("ModelCarousel {}");
        // A carousel starts at the first model when it comes on screen; these move it on after.
        QTest::newRow("carousel-sliding")
            << QByteArray("ModelCarousel { id: c; Timer { running: c.live; interval: 50; "
                          "onTriggered: { c.face.index = 1; c.face.progress = 0.5 } } }");
        QTest::newRow("carousel-no-marks")
            << QByteArray("ModelCarousel { id: c; Component.onCompleted: face.folder = "
                          "\"/nonexistent\"; Timer { running: c.live; interval: 50; "
                          "onTriggered: c.face.index = 3 } }");
        QTest::newRow("usage-bars")
            << QByteArray("Column { spacing: 12; UsageBar { width: 300; height: 6; ratio: 0.25 } "
                          "UsageBar { width: 300; ratio: 0.8 } UsageBar { width: 300; ratio: -0.2 "
                          "} UsageBar { width: 300; ratio: 3 } }");
        QTest::newRow("primary") << QByteArray(
            "Row { spacing: 16; Primary { text: \"继续\" } Primary { text: \"继续\"; down: true } "
            "Primary { text: \"继续\"; enabled: false } }");
        QTest::newRow("primary-blue")
            << QByteArray("Row { spacing: 16; Primary { blue: true; text: \"启动 Codex\"; symbol: "
                          "\"arrow.up.right\" } Primary { blue: true; text: \"启动 Codex\"; "
                          "symbol: \"arrow.up.right\"; down: true } Primary { blue: true; text: "
                          "\"暂无可用额度\"; enabled: false } }");
        QTest::newRow("secondary") << QByteArray(
            "Row { spacing: 16; Secondary { text: \"终端\"; symbol: \"terminal\" } Secondary { "
            "text: \"终端\"; symbol: \"terminal\"; down: true } Secondary { text: \"测试连接\"; "
            "symbol: \"waveform.path\"; enabled: false } }");
        QTest::newRow("quiet") << QByteArray(
            "Row { spacing: 16; Quiet { text: \"刷新\"; symbol: \"arrow.clockwise\" } Quiet { "
            "text: \"刷新\"; symbol: \"arrow.clockwise\"; down: true } Quiet { text: \"立即注册\"; "
            "tint: Theme.accent } Quiet { text: \"用原配置启动 ↗\"; enabled: false } }");
        QTest::newRow("decorations") << QByteArray(
            "Column { spacing: 14; width: 420\n"
            "  Row { spacing: 14; Mark { size: 36 } Mark {} Mark { size: 22 } FeatureIcon { "
            "symbol: \"bolt.fill\" } FeatureIcon { symbol: \"crown.fill\" } FeatureIcon { symbol: "
            "\"chart.bar.xaxis\" } }\n"
            "  MonoLabel { text: \"账号\" }\n"
            "  Field { width: 300; placeholderText: \"邮箱或用户名\" }\n"
            "  Field { width: 300; text: \"secret\"; echoMode: TextInput.Password }\n"
            "  Card { width: 420; Column { spacing: 6; Text { text: \"剩余额度\"; color: "
            "Theme.mute } Text { text: \"1.2345 积分\"; font.pixelSize: 29; font.bold: true } } }\n"
            "}");
        QTest::newRow("symbols") << QByteArray(
            "Grid { columns: 8; spacing: 14\n"
            "  Repeater { model: [\"house\", \"gift\", \"chart.xyaxis.line\", \"chart.bar.xaxis\", "
            "\"arrow.clockwise\", \"arrow.up.right\", \"exclamationmark.circle.fill\", "
            "\"checkmark.circle.fill\", \"lock.shield\", \"square.stack.3d.up\", \"clock\", "
            "\"clock.fill\", \"sparkles\", \"sparkle\", \"bolt.fill\", \"crown.fill\", "
            "\"terminal\", \"waveform.path\", \"chevron.right\", \"chevron.down\", \"xmark\", "
            "\"minus\"]\n"
            "    Symbol { name: modelData; size: 22 } } }");
        // Every mark the pages name, at the size and in the colours it has there, beside the
        // text it goes with.
        QTest::newRow("marks") << marks();
        QTest::newRow("hover-lift")
            << QByteArray("HoverLift { width: 200; height: 52; Rectangle { anchors.fill: parent; "
                          "radius: 14; color: Theme.white(0.14) } }");
        // Each control as the keyboard finds it (Tab's focus, which draws the ring), beside one
        // without focus. `control` is the focused one without its closing brace. Focus is given
        // once the window is on screen: its activation would count as the reason otherwise.
        static const QByteArray takeFocus = " Timer { running: true; interval: 300; onTriggered: "
                                            "focusMe.forceActiveFocus(Qt.TabFocusReason) }";
        const auto focused = [](const char *control, const char *plain) {
            return QByteArray("Row { spacing: 16; ") + control + "; id: focusMe } " + plain +
                   takeFocus + " }";
        };
        QTest::newRow("focus-primary") << focused("Primary { text: \"继续\"; blue: true",
                                                  "Primary { text: \"继续\"; blue: true }");
        QTest::newRow("focus-primary-black")
            << focused("Primary { text: \"退出\"; implicitHeight: 36",
                       "Secondary { text: \"取消\"; implicitHeight: 36 }");
        QTest::newRow("focus-secondary")
            << focused("Secondary { text: \"取消\"; implicitHeight: 36",
                       "Primary { text: \"退出\"; implicitHeight: 36 }");
        QTest::newRow("focus-quiet")
            << focused("Quiet { text: \"刷新\"; symbol: \"arrow.clockwise\"",
                       "Quiet { text: \"立即注册\"; tint: Theme.accent }");
        QTest::newRow("focus-field")
            << focused("Field { width: 260; placeholderText: \"邮箱或用户名\"",
                       "Field { width: 260; text: \"secret\"; echoMode: TextInput.Password }");
        QTest::newRow("focus-sidebar")
            << QByteArray("Rectangle { color: Theme.sidebarBg; width: 230; height: 100\n"
                          "  Push { x: 16; y: 12; width: 198; height: 52; shape: 14; ring: "
                          "\"white\"; text: \"兑换积分\"\n"
                          "    background: Item {}\n"
                          "    contentItem: Text { text: \"兑换积分\"; color: "
                          "\"white\"; leftPadding: 12; verticalAlignment: Text.AlignVCenter }\n"
                          "    id: focusMe }\n"
                          "  Push { x: 16; y: 74; shape: 4; ring: \"white\"; text: \"退出登录\"\n"
                          "background: Item {}\n"
                          "    contentItem: Text { text: \"退出登录\"; color: Theme.sidebarMute; "
                          "font.pixelSize: 10 } }" +
                          takeFocus + " }");
        QTest::newRow("check") << QByteArray("Column { spacing: 10; Check { text: \"保持登录\" }\n"
                                             "  Check { text: \"保持登录\"; checked: true } }");
        QTest::newRow("main-window") << QByteArray("MainWindow { s: null }");
    }

    void shots()
    {
        QFETCH(QByteArray, qml);
        QQmlEngine engine;
        Shell::prepare(&engine);
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Lumora\n"
            "Rectangle { color: Theme.paper; width: holder.width + 48; height: holder.height + 48\n"
            "  Item { id: holder; x: 24; y: 24; width: childrenRect.width; height: "
            "childrenRect.height\n" +
                qml + "\n} }",
            QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *frame = qobject_cast<QQuickItem *>(object.get());
        QVERIFY(frame);

        std::unique_ptr<QQuickWindow> own;
        QQuickWindow *window = frame->findChild<QQuickWindow *>();
        if (window) {
            // A whole window: shown as it is.
            if (!Shell::instance()->openWindow(window->objectName())) window->show();
        } else {
            own = std::make_unique<QQuickWindow>();
            own->setColor(Qt::white);
            frame->setParentItem(own->contentItem());
            own->resize(int(frame->width()), int(frame->height()));
            own->show();
            window = own.get();
        }
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A few frames, so that springs and the first slide settle.
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        QTest::qWait(700);
        window->update();
        QVERIFY(frames.count() > 0 || frames.wait());

        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        const QString file =
            out.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
        QVERIFY(image.save(file));
        window->hide();
    }

    // The main window signed in to the development relay with a credit of the given length (in
    // ten-thousandths), after visiting the pages listed (0 home, 1 wallet, 2 history; -1 redeems a
    // code on the wallet page), each through the sidebar's refresh, once everything has settled.
    void windows_data()
    {
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<QList<int>>("visits");
        const int redeem = -1;
        QTest::newRow("home-figure-0") << qint64(0) << QList<int>{};
        QTest::newRow("home-figure-5") << qint64(50000) << QList<int>{};
        QTest::newRow("home-figure-999.9999") << qint64(9999999) << QList<int>{};
        QTest::newRow("home-figure-12345.6789") << qint64(123456789) << QList<int>{};
        QTest::newRow("home-figure-123456789.1234") << qint64(1234567891234) << QList<int>{};
        QTest::newRow("home-after-wallet") << qint64(14234567) << QList<int>{1, 0};
        QTest::newRow("home-after-history") << qint64(14234567) << QList<int>{2, 0};
        // A redeem ends on the home page.
        QTest::newRow("home-after-redeem") << qint64(14234567) << QList<int>{1, redeem};
        QTest::newRow("home-after-redeem-and-wallet")
            << qint64(14234567) << QList<int>{1, redeem, 1, 0};
        QTest::newRow("home-long-figure-after-wallet-and-history")
            << qint64(1234567891234) << QList<int>{1, 0, 2, 0};
        QTest::newRow("wallet-after-home-and-history")
            << qint64(1234567891234) << QList<int>{1, 0, 2, 1};
        QTest::newRow("history-long-figures") << qint64(1234567891234) << QList<int>{2};
    }
    void windows()
    {
        QFETCH(qint64, credit);
        QFETCH(QList<int>, visits);
        if (!relay) relay = std::make_unique<Relay>();
        relay->control("reset");
        QJsonArray history;
        if (credit > 0)
            history = {QJsonObject{{"kind", QStringLiteral("兑换码")},
                                   {"model", QString()},
                                   {"ts", 1767625440},
                                   {"delta", credit}},
                       QJsonObject{{"kind", QStringLiteral("模型调用")},
                                   {"model", QStringLiteral("gpt-6.3-astra")},
                                   {"ts", 1767625380},
                                   {"delta", -credit}}};
        relay->patchAccount("demo", {{"credit", credit},
                                     {"total", 2 * credit},
                                     {"held", credit},
                                     {"legacy", credit},
                                     {"queued", credit > 0 ? 1 : 0},
                                     {"history", history}});

        Session session(relay->base());
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> window;
        openDemo(engine, session, window);
        if (QTest::currentTestFailed()) return;

        auto item = [&](const char *name) {
            return qobject_cast<QQuickItem *>(
                Scene::search(window.get(), QString::fromLatin1(name)));
        };
        auto settle = [&] {
            QTRY_VERIFY(!session.busy());
            QTRY_COMPARE(item("workspace")->opacity(), 1.0);
            QTRY_COMPARE(item("page")->opacity(), 1.0);
            QTRY_COMPARE(item("page")->y(), 0.0);
            QVERIFY(QQuickTest::qWaitForPolish(window.get()));
        };
        settle();
        for (int visit : visits) {
            if (visit < 0) {
                session.walletForm().setCode(QStringLiteral("LUMORA-TRY-100"));
                session.walletForm().redeem();
            } else {
                // As the sidebar's entries do: the page, then a refresh.
                session.setPage(Session::Page(visit));
                session.runRefresh();
            }
            settle();
        }
        // The sidebar's highlight and the orb's arc come to rest.
        QTest::qWait(900);
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(
            out.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"))));
    }

    // The history page's chart from a ledger the relay's lists filled: a month of records, a
    // month with gaps, and none; the first with the pointer resting on a bar.
    void charts_data()
    {
        QTest::addColumn<QList<int>>("quiet"); // days back without records; -1: no records at all
        QTest::addColumn<bool>("hover");
        QTest::newRow("history-chart-month") << QList<int>{} << true;
        QTest::newRow("history-chart-gaps")
            << QList<int>{1, 2, 5, 6, 7, 8, 12, 13, 19, 20, 21, 22, 23, 26, 27} << false;
        QTest::newRow("history-chart-empty") << QList<int>{-1} << false;
    }
    void charts()
    {
        QFETCH(QList<int>, quiet);
        QFETCH(bool, hover);
        if (!relay) relay = std::make_unique<Relay>();
        relay->control("reset");
        // A ledger of its own.
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", before); });

        // Newest first, as the relay lists them: a few model calls a day, of varying size, and
        // now and then credits coming in.
        QJsonArray history;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const char *models[] = {"gpt-6.3-astra", "gpt-6.2-sol", "luna-mini", "gpt-6.3-astra"};
        if (!quiet.contains(-1)) {
            for (int back = 0; back < 30; ++back) {
                if (quiet.contains(back)) continue;
                const int calls = 1 + (back * 7) % 4;
                for (int i = 0; i < calls; ++i) {
                    const qint64 delta = -(1500 + ((back * 37 + i * 101) % 23) * 2300);
                    history.append(
                        QJsonObject{{"kind", QStringLiteral("模型调用")},
                                    {"model", QString::fromLatin1(models[(back + i) % 4])},
                                    {"ts", now - back * 86400 - i * 1800},
                                    {"delta", delta}});
                }
                if (back % 9 == 4)
                    history.append(QJsonObject{{"kind", QStringLiteral("兑换码")},
                                               {"model", QString()},
                                               {"ts", now - back * 86400 - 7200},
                                               {"delta", 1000000}});
            }
        }
        relay->patchAccount("demo", {{"history", history}});

        Session session(relay->base());
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> window;
        openDemo(engine, session, window);
        if (QTest::currentTestFailed()) return;
        session.setPage(Session::Page::History);
        auto item = [&](const char *name) {
            return qobject_cast<QQuickItem *>(
                Scene::search(window.get(), QString::fromLatin1(name)));
        };
        QTRY_VERIFY(item("usageChart"));
        QTRY_COMPARE(item("page")->opacity(), 1.0);
        QTRY_COMPARE(item("page")->y(), 0.0);
        QVERIFY(QQuickTest::qWaitForPolish(window.get()));
        // The pointer away from the chart, unless the row rests it on a bar.
        QTest::mouseMove(window.get(), QPoint(1, 1));
        if (hover) {
            QQuickItem *bar = item("bar26");
            QVERIFY(bar);
            const QPoint centre =
                bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2)).toPoint();
            QTest::mouseMove(window.get(), centre - QPoint(40, 40));
            QTest::mouseMove(window.get(), centre);
            QTRY_VERIFY(item("dayTip")->isVisible());
        }
        QTest::qWait(600);
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(
            out.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"))));
    }

    // The credit's forecast on the home page and in the tray panel: the demo account after a
    // week of 30 to 70 credits a day, its credit running out two weeks before the period's
    // end.
    void forecast()
    {
        if (!relay) relay = std::make_unique<Relay>();
        relay->control("reset");
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", before); });
        const QDate today = QDate::currentDate();
        QJsonArray history;
        for (int back = 1; back <= 7; ++back)
            history.append(QJsonObject{
                {"kind", QStringLiteral("模型调用")},
                {"model", QStringLiteral("gpt-6.3-astra")},
                {"ts", QDateTime(today.addDays(-back), QTime(15, 0)).toSecsSinceEpoch()},
                {"delta", -(300000 + (back * 137) % 5 * 100000)}});
        history.append(
            QJsonObject{{"kind", QStringLiteral("充值")},
                        {"model", QString()},
                        {"ts", QDateTime(today.addDays(-20), QTime(9, 0)).toSecsSinceEpoch()},
                        {"delta", 10000000}});
        relay->patchAccount("demo", {{"history", history}});

        Session session(relay->base());
        QQmlEngine engine;
        Shell::prepare(&engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Lumora/MainWindow.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{"s", QVariant::fromValue(&session)}})));
        QVERIFY2(window, qPrintable(component.errorString()));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        session.runSignIn({QStringLiteral("demo"), QStringLiteral("demo1234")});
        QTRY_VERIFY(session.isSigned());
        QTRY_VERIFY(!session.busy());
        auto item = [&](QQuickWindow *in, const char *name) {
            return qobject_cast<QQuickItem *>(Scene::search(in, QString::fromLatin1(name)));
        };
        QTRY_COMPARE(item(window.get(), "page")->opacity(), 1.0);
        QTRY_COMPARE(item(window.get(), "page")->y(), 0.0);
        QTRY_VERIFY(item(window.get(), "forecast")->isVisible());
        QVERIFY(QQuickTest::qWaitForPolish(window.get()));
        QTest::qWait(900);
        QVERIFY(window->grabWindow().save(out.filePath(QStringLiteral("home-forecast.png"))));

        QQmlComponent panelComponent(&engine,
                                     QUrl(QStringLiteral("qrc:/qt/qml/Lumora/MenuPanel.qml")));
        std::unique_ptr<QQuickWindow> panel(
            qobject_cast<QQuickWindow *>(panelComponent.createWithInitialProperties(
                {{"s", QVariant::fromValue<QObject *>(&session)}})));
        QVERIFY2(panel, qPrintable(panelComponent.errorString()));
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QTRY_VERIFY(item(panel.get(), "forecast")->isVisible());
        QVERIFY(QQuickTest::qWaitForPolish(panel.get()));
        QSignalSpy frames(panel.get(), &QQuickWindow::frameSwapped);
        panel->update();
        QVERIFY(frames.count() > 0 || frames.wait());
        QVERIFY(panel->grabWindow().save(out.filePath(QStringLiteral("panel-forecast.png"))));
    }
};

QTEST_MAIN(Gallery)
#include "gallery.moc"
