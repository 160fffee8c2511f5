// The reduce-motion setting as the views bind it (`Motion.reduce`): the desktop's, as the portal
// gives it (Portal.h): false, motion on, until the portal answers and where there is none.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class Portal;
class QJSEngine;
class QQmlEngine;

class Motion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduce READ reduce NOTIFY reduceChanged)

public:
    // The one instance the views use, following the program's portal.
    static Motion *instance();
    static Motion *create(QQmlEngine *, QJSEngine *);

    bool reduce() const;

signals:
    void reduceChanged();

private:
    explicit Motion(Portal &portal);

    Portal &portal;
};
