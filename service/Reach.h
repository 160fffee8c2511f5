// The first three checks of the line doctor: the relay's name resolves, a connection opens and
// TLS holds. They need no account, so the sign-in page runs them too. Each check ends in a
// Finding: a mark and one line that says what was seen and, on a failure, what to do.
//
// Behind a proxy (as Qt's proxy query names one for the relay's URL, the same the relay client
// takes), the proxy resolves the relay's name and opens the way to it: the checks then resolve
// the proxy, connect through it and hold TLS with the relay over the tunnel.
#pragma once

#include <QCoroTask>
#include <QNetworkProxy>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

class QSslSocket;

namespace Reach {

enum class Mark {
    Passed,
    Failed,
    Noted, // nothing to check here, or something to know that is no fault
};

struct Finding
{
    Mark mark = Mark::Passed;
    QString line;
    QStringList details; // further facts for the copied report and the dialog's small print
};

// The proxy Qt's proxy query names for `url`, or nothing for a direct connection. A caching HTTP
// proxy is taken as the tunnelling proxy on the same address, as the relay client takes it for
// https.
std::optional<QNetworkProxy> proxyFor(const QUrl &url);

// "HTTP 代理 127.0.0.1:7890" or "SOCKS5 代理 …": type, host and port, never its user or password.
QString proxyName(const QNetworkProxy &proxy);

// The reason a handshake with `host` failed, from the certificate errors it reported, as the line
// of the TLS check: an expired certificate, one for another host, an unknown issuer, ... The
// most telling error wins when there are several.
QString tlsReason(const QList<QSslError> &errors, const QString &host);

// One run of the three checks over one socket, in order: resolve(), then open(), then secure().
// Each waits at most `limit`. Deleting the Line closes its socket.
class Line : public QObject
{
public:
    Line(const QUrl &base, std::chrono::milliseconds limit, QObject *parent = nullptr);
    ~Line() override;

    QCoro::Task<Finding> resolve();
    QCoro::Task<Finding> open();
    QCoro::Task<Finding> secure();

    const std::optional<QNetworkProxy> &proxy() const { return via; }

private:
    QString host; // the relay's host as the URL names it, IPv6 without brackets
    quint16 port = 0;
    bool tls = false;
    std::chrono::milliseconds limit;
    std::optional<QNetworkProxy> via;
    QSslSocket *socket;
};

} // namespace Reach
