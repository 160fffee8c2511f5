// One question to the desktop's own file chooser through the XDG desktop portal's FileChooser:
// OpenFile (the project folder of a terminal launch) or SaveFile (where the ledger's CSV goes),
// modal to a window of ours. It answers with the file chosen, or with none when the user
// cancelled, or says that no portal serves one, so that the asker shows a dialog of its own.
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QWindow>

class FileRequest : public QObject
{
    Q_OBJECT

public:
    explicit FileRequest(QObject *parent = nullptr);
    // The desktop's dialog does not outlive the program that asked for it.
    ~FileRequest() override;

    // Asks the portal for `method` ("OpenFile" or "SaveFile") with `options` (the portal's own
    // members; the request token is added here), modal to `window`. A portal whose FileChooser
    // is older than `version` counts as none. Ignored while a question is open.
    void ask(const QString &method, const QVariantMap &options, QWindow *window, uint version);
    // Ends an open question without an answer; the portal closes its dialog.
    void close();
    bool open() const { return state != State::Idle; }

    // The bus name of the portal; tests point it elsewhere.
    void setPortal(const QString &name) { service = name; }

signals:
    // The portal answered: the first file chosen (a file:// URL), or none.
    void answered(const QUrl &chosen);
    // No portal serves a file chooser (none on the bus, none that knows the interface, one that
    // refused the question or did not answer it in time).
    void unavailable();

private slots:
    void response(uint code, const QVariantMap &results);

private:
    enum class State { Idle, Asking, Waiting };

    void send(const QString &method, const QVariantMap &options);
    void forgetRequest();
    void refuse();

    QDBusConnection bus;
    QString service;
    QDBusServiceWatcher vanish;
    State state = State::Idle;
    int serial = 0;  // which ask() a late D-Bus reply belongs to
    QString request; // the object path of the portal's pending request
    QPointer<QWindow> parentWindow;
};
