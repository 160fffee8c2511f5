// The gallery: renders named states of the UI to <build>/gallery/<name>.png so that a person can
// look at every one of them. Adding a state is one row of the table in shots_data().
// A row's QML is an item of the Lumora module (shown on white with a margin) or a whole window.
#include "Shell.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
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
        {"chart.xyaxis.line", 15, "white", "black", false, "使用记录", 13},
        {"arrow.clockwise", 13, "#6e6e6e", "", false, "刷新", 12},
        {"exclamationmark.circle.fill", 14, "black", "", false, "兑换码无效。", 12},
        {"lock.shield", 11, "#6e6e6e", "", false, "独立空间", 10},
        {"square.stack.3d.up", 11, "#6e6e6e", "", false, "多模型支持", 10},
        {"checkmark.circle.fill", 11, "black", "#f0f0f0", false, "授权就绪 · 3 个可用模型", 11},
        {"clock", 11, "black", "#f0f0f0", false, "尚未兑换积分", 11},
        {"arrow.up.right", 14, "white", "#4242f5", false, "启动 Codex", 13},
        {"sparkles", 14, "white", "#4242f5", false, "兑换积分额度", 13},
        {"terminal", 13, "black", "", false, "终端", 12},
        {"waveform.path", 13, "black", "", false, "测试连接", 12},
        {"lock.shield", 12, "#6e6e6e", "", false, "独立工作空间 · 保留原 Codex 配置", 11},
        {"clock.fill", 10, "#4242f5", "#f2f2fe", false, "标准版", 13},
        {"bolt.fill", 18, "#2b2b2b", "#f5f5f5", true, "剩余额度", 11},
        {"crown.fill", 18, "#2b2b2b", "#f5f5f5", true, "当前套餐", 11},
        {"square.stack.3d.up.fill", 18, "#2b2b2b", "#f5f5f5", true, "默认模型", 13},
        {"chart.bar.xaxis", 18, "#2b2b2b", "#f5f5f5", true, "每一次创造，都有迹可循", 12},
        {"sparkle", 23, "black", "#ebebeb", false, "", 11},
        {"sparkles", 27, "black", "#ebebeb", false, "", 11},
        {"chevron.right", 14, "#6e6e6e", "", false, "查看模型计费详情", 12},
        {"chevron.down", 14, "#6e6e6e", "", false, "查看模型计费详情", 12},
        {"xmark", 10, "#262626", "#9e9e9e", false, "", 10},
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
        QTest::newRow("main-window") << QByteArray("MainWindow {}");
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
};

QTEST_MAIN(Gallery)
#include "gallery.moc"
