// The project-folder chooser of a terminal launch. It is the desktop's own chooser, asked for
// through the XDG desktop portal's FileChooser (one folder, no files, modal to the main window,
// accept button "在此启动 Codex"); where no portal serves one, it is a dialog of ours
// (FolderChooser.qml) that lists the folders below the one shown and launches in the folder
// shown. Either way the session's folderAsked opens it and the answer goes to answerFolder().
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include "session/Session.h"
#include "ui/ViewModel.h"
#include "ui/window/FileRequest.h"

class Chooser : public QObject, public ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    // Our own dialog is wanted: no portal serves a chooser.
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    Q_PROPERTY(QString accept READ accept NOTIFY showingChanged)
    // What our own dialog shows: the folder, whether it has a parent, and its folders by name.
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    Q_PROPERTY(QStringList folders READ folders NOTIFY folderChanged)

public:
    explicit Chooser(QObject *parent = nullptr);
    ~Chooser() override;

    // The window the chooser is modal to.
    QWindow *window() const { return parentWindow; }
    void setWindow(QWindow *value);

    // Opens the chooser with the accept button `label`: the desktop's, or ours where no portal
    // serves. Ignored while one is open.
    Q_INVOKABLE void open(const QString &label);
    // Ends an open chooser, whichever it is, as if the user had cancelled it.
    Q_INVOKABLE void close();
    // Whether a chooser is open (or being asked for).
    bool isOpen() const { return state != State::Closed; }

    bool showing() const { return state == State::Own; }
    QString accept() const { return label; }
    QString folder() const { return shown; }
    bool canGoUp() const;
    QStringList folders() const { return below; }

    // Our own dialog: shows the folder `name` below the one shown, or the one above.
    Q_INVOKABLE void enter(const QString &name);
    Q_INVOKABLE void up();
    // Our own dialog's answers: the folder shown, or none.
    Q_INVOKABLE void choose();
    Q_INVOKABLE void cancel();

    // The bus name of the portal; tests point it elsewhere.
    void setPortal(const QString &name) { desktop.setPortal(name); }
    // The folder our own dialog starts in; the home folder unless set.
    void setStart(const QString &path) { start = path; }

    // The folders directly below `path` that a person would pick from: no hidden ones, in the
    // order of the user's language, digits by value.
    static QStringList foldersIn(const QString &path);

signals:
    void sessionChanged();
    void windowChanged();
    void showingChanged();
    void folderChanged();
    // A chooser answered: a folder (a file:// URL) or none.
    void answered(const QUrl &folder);

private:
    void follow(Session &session) override;
    void sessionSet() override;
    enum class State { Closed, Portal, Own };

    void openOwn();
    void show(const QString &path);
    void finish(const QUrl &folder);

    QPointer<QWindow> parentWindow;
    FileRequest desktop;
    State state = State::Closed;
    QString label;
    QString start;
    QString shown;
    QStringList below;
};
