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
