// The desktop's side of the portal's file dialogs, as the portal's backends implement it, for
// DesktopPortal to serve in the desktop's place: it notes what it was asked and answers at once,
// with `answer` chosen or, when that is empty, cancelled.
#pragma once

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class FileChooser : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.FileChooser")
    Q_PROPERTY(uint version READ version CONSTANT)

public:
    // The interface it serves, as a .portal file names it.
    static inline const QString interface =
        QStringLiteral("org.freedesktop.impl.portal.FileChooser");

    struct Asked
    {
        QString method; // "OpenFile" or "SaveFile"
        QString parent;
        QString title;
        QVariantMap options;
    };
    QList<Asked> asked;
    QString answer;

    uint version() const { return 3; }

public slots:
    // The portal's calls, with the names and arguments its interface gives them.
    uint OpenFile(const QDBusObjectPath &handle, const QString &app, const QString &parent,
                  const QString &title, const QVariantMap &options, QVariantMap &results);
    uint SaveFile(const QDBusObjectPath &handle, const QString &app, const QString &parent,
                  const QString &title, const QVariantMap &options, QVariantMap &results);

private:
    uint answered(Asked call, QVariantMap &results);
};
