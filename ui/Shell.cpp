// Window identifiers, close policy and quitting.
#include "ui/Shell.h"

#include "ui/controls/ScreenReader.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

Shell *Shell::instance()
{
    static Shell *one = new Shell;
    return one;
}

Shell *Shell::create(QQmlEngine *, QJSEngine *)
{
    Shell *one = instance();
    QQmlEngine::setObjectOwnership(one, QQmlEngine::CppOwnership);
    return one;
}

void Shell::applyLook()
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(13);
    font.setStyleStrategy(QFont::PreferAntialias);
    QGuiApplication::setFont(font);

    const QColor ink(0, 0, 0), paper(255, 255, 255), mute(110, 110, 110), field(247, 247, 247);
    QPalette light;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        light.setColor(group, QPalette::Window, paper);
        light.setColor(group, QPalette::WindowText, ink);
        light.setColor(group, QPalette::Base, paper);
        light.setColor(group, QPalette::AlternateBase, field);
        light.setColor(group, QPalette::Text, ink);
        light.setColor(group, QPalette::Button, paper);
        light.setColor(group, QPalette::ButtonText, ink);
        light.setColor(group, QPalette::BrightText, paper);
        light.setColor(group, QPalette::Highlight, ink);
        light.setColor(group, QPalette::HighlightedText, paper);
        light.setColor(group, QPalette::Link, ink);
        light.setColor(group, QPalette::PlaceholderText, mute);
        light.setColor(group, QPalette::ToolTipBase, paper);
        light.setColor(group, QPalette::ToolTipText, ink);
        light.setColor(group, QPalette::Light, paper);
        light.setColor(group, QPalette::Midlight, field);
        light.setColor(group, QPalette::Mid, QColor(227, 227, 227));
        light.setColor(group, QPalette::Dark, mute);
        light.setColor(group, QPalette::Shadow, ink);
    }
    light.setColor(QPalette::Disabled, QPalette::WindowText, mute);
    light.setColor(QPalette::Disabled, QPalette::Text, mute);
    light.setColor(QPalette::Disabled, QPalette::ButtonText, mute);
    QGuiApplication::setPalette(light);
}

void Shell::prepare(QQmlEngine *engine)
{
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    ScreenReader::install();
}

void Shell::setTray(bool on)
{
    if (on == hasTray) return;
    hasTray = on;
    emit trayChanged();
}

void Shell::adopt(QWindow *window)
{
    if (window && !window->objectName().isEmpty()) windows.insert(window->objectName(), window);
}

QWindow *Shell::window(const QString &id) const
{
    return windows.value(id);
}

bool Shell::openWindow(const QString &id, const QByteArray &token)
{
    Q_UNUSED(token);
    QWindow *w = window(id);
    if (!w) return false;
    if (w->windowState() & Qt::WindowMinimized)
        w->showNormal();
    else
        w->show();
    w->raise();
    w->requestActivate();
    return true;
}

void Shell::closed()
{
    if (!hasTray) quit();
}

void Shell::quit()
{
    QCoreApplication::quit();
}
