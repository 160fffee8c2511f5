// The benchmarks' reference program: a minimal Qt Quick window of the main window's size with one
// line of text, titled "Minimal".
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArray("import QtQuick\n"
                               "Window {\n"
                               "  width: 1060; height: 740; visible: true; title: \"Minimal\"\n"
                               "  Text { anchors.centerIn: parent; text: \"Lumora\" }\n"
                               "}\n"));
    if (engine.rootObjects().isEmpty()) return 1;
    return app.exec();
}
