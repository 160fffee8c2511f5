// Test fixture: one development relay process on 127.0.0.1, on a free port, with a fresh control
// key, started by the constructor and stopped by the destructor. A test binary keeps one for all
// its tests and puts it back with reset() before each.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

class Relay
{
public:
    // Starts devrelay (found through $LUMORA_DEVRELAY) with the repository's seed; fails the
    // calling test (QFAIL-style, via qFatal with a clear message) when it does not come up.
    Relay();
    ~Relay();

    // Back to the seed through the control `reset`: accounts, codes and checkouts as on start;
    // sign-in and launch tokens, the log and the faults forgotten.
    void reset();

    // Deletes the launch tokens stored in the keyring for the seeded accounts' profiles on this
    // relay. A relay of its own gave each test a new port, so new profile ids with nothing stored;
    // a test binary that keeps one relay calls this with reset() where its tests store tokens.
    void forgetLaunchTokens();

    // Stops the relay for good: nothing listens on its port afterwards.
    void stop();

    quint16 port() const { return listening; }
    QString base() const; // "http://127.0.0.1:<port>"

    // POSTs `body` to the control path /_control/<what> with the key; returns the reply object.
    QJsonObject control(const QString &what, const QJsonObject &body = {});

    // Makes the relay misbehave on `path` (see devrelay/README.md for the members of `fault`).
    void fault(const QString &path, const QJsonObject &fault);
    void clearFaults();

    // The requests received so far (oldest first): {"path", "headers" (lower-case names), "body"}.
    QJsonArray log();
    // The requests received on `path` so far, oldest first.
    QList<QJsonObject> requests(const QString &path);
    // How many requests `path` has received so far.
    int count(const QString &path) { return int(requests(path).size()); }

    // Pays a checkout the way a browser would, through the checkout page's own form.
    void pay(const QString &checkoutId);

    // Changes members of an account's record on the relay (for example credit, total, ends).
    void patchAccount(const QString &name, const QJsonObject &members);

    // A loopback port on which nothing listens, for refused-connection cases.
    static quint16 closedPort();
    // A base URL on such a port.
    static QString closedBase();

private:
    QProcess process;
    QString key;
    QString seed; // the seed file it was started with, when one was named
    quint16 listening = 0;
};
