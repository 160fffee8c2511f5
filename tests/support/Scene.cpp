// Finding, clicking and typing into the items of a QML window.
#include "tests/support/Scene.h"

#include "session/Session.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

QObject *Scene::search(QObject *root, const QString &name)
{
    if (!root) return nullptr;
    QList<QObject *> queue{root};
    QSet<QObject *> seen{root};
    for (qsizetype i = 0; i < queue.size(); ++i) {
        QObject *at = queue.at(i);
        if (at != root && at->objectName() == name) return at;
        QObjectList next = at->children();
        if (auto *item = qobject_cast<QQuickItem *>(at))
            for (QQuickItem *child : item->childItems())
                next.append(child);
        if (auto *w = qobject_cast<QQuickWindow *>(at)) next.append(w->contentItem());
        for (QObject *child : std::as_const(next))
            if (child && !seen.contains(child)) {
                seen.insert(child);
                queue.append(child);
            }
    }
    return nullptr;
}

std::unique_ptr<QQuickWindow> Scene::mainWindow(QQmlEngine &engine, Session &session)
{
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Lumora/MainWindow.qml")));
    QObject *made = component.createWithInitialProperties({{"s", QVariant::fromValue(&session)}});
    auto *window = qobject_cast<QQuickWindow *>(made);
    if (!window) {
        qWarning().noquote() << "MainWindow.qml made no window:" << component.errorString();
        delete made;
    }
    return std::unique_ptr<QQuickWindow>(window);
}

void Scene::openMain(QQmlEngine &engine, Session &session, std::unique_ptr<QQuickWindow> &window,
                     bool active)
{
    window = mainWindow(engine, session);
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (!active) return;
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

bool Scene::shown(const QQuickItem *item)
{
    if (!item) return false;
    for (; item; item = item->parentItem())
        if (!item->isVisible() || item->opacity() <= 0) return false;
    return true;
}

QString Scene::text(const QString &name, const QString &within) const
{
    QObject *item = find<QObject>(name, within);
    return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
}

void Scene::reveal(QQuickItem *item)
{
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable") || !up->property("interactive").toBool()) continue;
        const QRectF box = item->mapRectToItem(up, QRectF(QPointF(), item->size()));
        const qreal y = up->property("contentY").toReal();
        if (box.bottom() > up->height())
            up->setProperty("contentY", y + box.bottom() - up->height());
        else if (box.top() < 0)
            up->setProperty("contentY", y + box.top());
    }
}

void Scene::click(QQuickItem *item) const
{
    QVERIFY2(item, "nothing to click");
    QTRY_VERIFY(shown(item));
    // Where a control stands is settled only once its layout has run (a dialog shown again lays
    // out its buttons anew), so nothing may be waiting to be polished.
    QVERIFY(QQuickTest::qWaitForPolish(view()));
    if (scrollsToClick) {
        reveal(item);
        QVERIFY(QQuickTest::qWaitForPolish(view()));
    }
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(view(), Qt::LeftButton, {}, centre.toPoint());
}

void Scene::click(const QString &name, const QString &within) const
{
    QQuickItem *item = find(name, within);
    QVERIFY2(item, qPrintable("no " + name));
    click(item);
}

void Scene::type(const QString &field, const QString &keys) const
{
    click(field);
    QTRY_VERIFY(find(field)->hasActiveFocus());
    for (const QChar c : keys)
        QTest::keyClick(view(), c.toLatin1());
}

void Scene::press(Qt::Key key) const
{
    QTest::keyClick(view(), key);
}
