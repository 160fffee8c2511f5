// The two programs of the orb benchmark, each a 1060 x 740 Qt Quick window:
//   orb-bench orb      the credit orb as the welcome page shows it, with all its motion;
//   orb-bench plain    a minimal window running one 60 fps animation, for comparison.
#include "ui/Shell.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstring>
#include <memory>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const bool orb = argc == 2 && std::strcmp(argv[1], "orb") == 0;
    const bool plain = argc == 2 && std::strcmp(argv[1], "plain") == 0;
    if (!orb && !plain) {
        std::fprintf(stderr, "usage: orb-bench orb|plain\n");
        return 2;
    }
    Shell::applyLook();

    QQmlEngine engine;
    Shell::prepare(&engine);
    QQmlComponent component(&engine);
    if (orb)
        component.setData("import QtQuick\nimport Lumora\n"
                          "Rectangle { width: 1060; height: 740; color: Theme.paper\n"
                          "  EnergyOrb { x: 300; y: 200 } }",
                          QUrl());
    else
        component.setData("import QtQuick\n"
                          "Rectangle { width: 1060; height: 740; color: \"white\"\n"
                          "  Rectangle { x: 400; y: 300; width: 60; height: 60; color: \"black\"\n"
                          "    NumberAnimation on rotation { from: 0; to: 360; duration: 4000; "
                          "loops: Animation.Infinite } } }",
                          QUrl());
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(1060, 740);
    root->setParentItem(window.contentItem());
    window.show();
    return app.exec();
}
