// The main window's frame around the pages: the sidebar's entries, the page title, the file of the
// page on show, the refresh control and the line-test confirmation. The frame binds to these and
// calls them; the session does the work.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "session/Session.h"
#include "ui/ViewModel.h"

class WorkspaceModel : public QObject, public ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QStringList nav READ nav CONSTANT)
    Q_PROPERTY(QStringList icons READ icons CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    Q_PROPERTY(QString pageFile READ pageFile NOTIFY pageChanged)

public:
    explicit WorkspaceModel(QObject *parent = nullptr);

    // Page titles and their symbols, in the order of Session::Page.
    static QStringList nav();
    static QStringList icons();

    // Title of the selected page.
    QString title() const;
    // The QML file of the selected page.
    QString pageFile() const;

    // A sidebar entry: selects the page of entry `index` (a Session::Page) and refreshes the
    // account, also when it was already the selected one.
    Q_INVOKABLE void pick(int index);
    // The header's refresh control.
    Q_INVOKABLE void refresh();
    // The line-test confirmation: "发送请求" runs the test, either answer closes it.
    Q_INVOKABLE void sendTest();
    Q_INVOKABLE void closeTest();

signals:
    void sessionChanged();
    void pageChanged();

private:
    void follow(Session &session) override;
    void sessionSet() override;
};
