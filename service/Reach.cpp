// The line doctor's network checks. Each wait ends on the first of its events or its limit: the
// handlers note what happened and fire the Line's wake timer at once, the limit fires it late. The
// timer belongs to the Line, so a check whose Line was deleted is never resumed.
#include "service/Reach.h"

#include "service/Texts.h"

#include <QCoroTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QPointer>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace Reach {

namespace {

QString hostPort(const QString &host, quint16 port)
{
    return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

QString day(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString subjectOf(const QSslCertificate &certificate)
{
    const QString name = certificate.subjectDisplayName();
    return name.isEmpty() ? Texts::Service::noSubject : name;
}

// The wait of one check: fire() ends it early, the limit ends it late.
class Wake
{
public:
    Wake(QObject *owner, std::chrono::milliseconds limit) : timer(new QTimer(owner))
    {
        timer->setSingleShot(true);
        timer->start(limit);
    }
    ~Wake()
    {
        if (timer) timer->deleteLater();
    }
    void fire()
    {
        settled = true;
        if (timer) timer->start(0);
    }
    QCoro::Task<> wait() { return qCoro(timer.data()).waitForTimeout(); }
    bool settled = false; // false after the wait: the limit ended it

private:
    QPointer<QTimer> timer;
};

} // namespace

std::optional<QNetworkProxy> proxyFor(const QUrl &url)
{
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    for (QNetworkProxy proxy : proxies) {
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::DefaultProxy:
            return std::nullopt;
        case QNetworkProxy::HttpCachingProxy:
            proxy.setType(QNetworkProxy::HttpProxy);
            return proxy;
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::Socks5Proxy:
            return proxy;
        default:
            break; // not one a connection can go through: the next is tried, as the client does
        }
    }
    return std::nullopt;
}

QString proxyName(const QNetworkProxy &proxy)
{
    const QString kind = proxy.type() == QNetworkProxy::Socks5Proxy ? QStringLiteral("SOCKS5")
                                                                    : QStringLiteral("HTTP");
    return kind + Texts::Service::proxyKind + hostPort(proxy.hostName(), proxy.port());
}

QString tlsReason(const QList<QSslError> &errors, const QString &host)
{
    const auto find = [&](std::initializer_list<QSslError::SslError> kinds) -> const QSslError * {
        for (const QSslError &e : errors) {
            if (std::find(kinds.begin(), kinds.end(), e.error()) != kinds.end()) return &e;
        }
        return nullptr;
    };
    if (const QSslError *e = find({QSslError::CertificateExpired}))
        return Texts::Service::certExpired.arg(day(e->certificate().expiryDate()));
    if (const QSslError *e = find({QSslError::CertificateNotYetValid}))
        return Texts::Service::certNotYet.arg(day(e->certificate().effectiveDate()));
    if (const QSslError *e = find({QSslError::HostNameMismatch}))
        return Texts::Service::certMismatch.arg(host, subjectOf(e->certificate()));
    if (find({QSslError::CertificateRevoked, QSslError::CertificateBlacklisted}))
        return Texts::Service::certRevoked;
    if (const QSslError *e = find(
            {QSslError::SelfSignedCertificate, QSslError::SelfSignedCertificateInChain,
             QSslError::UnableToGetLocalIssuerCertificate, QSslError::UnableToGetIssuerCertificate,
             QSslError::UnableToVerifyFirstCertificate, QSslError::CertificateUntrusted,
             QSslError::InvalidCaCertificate})) {
        const QString issuer = e->certificate().issuerDisplayName();
        return Texts::Service::certUntrusted.arg(issuer.isEmpty()
                                                     ? Texts::Service::issuerUnknown
                                                     : Texts::Service::issuerPrefix + issuer);
    }
    if (!errors.isEmpty()) return Texts::Service::certInvalid.arg(errors.first().errorString());
    return Texts::Service::handshakeFailed;
}

Line::Line(const QUrl &base, std::chrono::milliseconds limit, QObject *parent)
    : QObject(parent), host(base.host()), tls(base.scheme() == u"https"), limit(limit),
      via(proxyFor(base)), socket(new QSslSocket(this))
{
    port = quint16(base.port(tls ? 443 : 80));
    // The check goes the way the proxy query said, whatever the socket's own default would be.
    socket->setProxy(via ? *via : QNetworkProxy(QNetworkProxy::NoProxy));
}

Line::~Line() = default;

QCoro::Task<Finding> Line::resolve()
{
    // Behind a proxy only the proxy's own name is this machine's to resolve.
    const QString name = via ? via->hostName() : host;
    const QString shown = via ? Texts::Service::proxyPrefix + name : name;
    QHostAddress literal;
    if (literal.setAddress(name)) {
        if (via)
            co_return Finding{
                Mark::Passed, Texts::Service::resolvedByProxy.arg(proxyName(*via)), {}};
        co_return Finding{Mark::Passed, Texts::Service::isAddress.arg(name), {}};
    }

    Wake wake(this, limit);
    auto result = std::make_shared<QHostInfo>();
    const int id = QHostInfo::lookupHost(name, this, [&wake, result](const QHostInfo &info) {
        *result = info;
        wake.fire();
    });
    co_await wake.wait();
    if (!wake.settled) {
        QHostInfo::abortHostLookup(id);
        co_return Finding{Mark::Failed, Texts::Service::resolveTimeout.arg(shown), {}};
    }
    if (result->error() != QHostInfo::NoError || result->addresses().isEmpty()) {
        const QString what = via ? Texts::Service::checkProxy : Texts::Service::checkDns;
        co_return Finding{
            Mark::Failed, Texts::Service::unresolved.arg(shown, what), {result->errorString()}};
    }
    QStringList addresses;
    for (const QHostAddress &a : result->addresses())
        addresses.append(a.toString());
    addresses.removeDuplicates();
    QString line =
        Texts::Service::resolved.arg(shown, addresses.join(Texts::Service::listSeparator));
    if (via) line += Texts::Service::proxyResolves;
    co_return Finding{Mark::Passed, line, {}};
}

QCoro::Task<Finding> Line::open()
{
    const QString target = hostPort(host, port);
    Wake wake(this, limit);
    const auto done = [&wake] { wake.fire(); };
    const QMetaObject::Connection a = connect(socket, &QSslSocket::connected, this, done);
    const QMetaObject::Connection b = connect(socket, &QSslSocket::errorOccurred, this, done);
    socket->connectToHost(host, port);
    co_await wake.wait();
    disconnect(a);
    disconnect(b);

    const QString through =
        via ? Texts::Service::throughPrefix + proxyName(*via) + u' ' : QString();
    if (socket->state() == QAbstractSocket::ConnectedState) {
        QString line =
            via ? Texts::Service::connectedVia.arg(through, target)
                : Texts::Service::connected.arg(target, socket->peerAddress().toString());
        co_return Finding{Mark::Passed, line, {}};
    }
    const QAbstractSocket::SocketError error = socket->error();
    const QString said = socket->errorString();
    socket->abort();
    if (!wake.settled || error == QAbstractSocket::SocketTimeoutError ||
        error == QAbstractSocket::ProxyConnectionTimeoutError)
        co_return Finding{Mark::Failed, Texts::Service::connectTimeout.arg(through, target), {}};
    if (via) {
        if (error == QAbstractSocket::ProxyConnectionRefusedError)
            co_return Finding{
                Mark::Failed, Texts::Service::proxyRefused.arg(proxyName(*via)), {said}};
        if (error == QAbstractSocket::ProxyAuthenticationRequiredError)
            co_return Finding{
                Mark::Failed, Texts::Service::proxyLogin.arg(proxyName(*via)), {said}};
        co_return Finding{
            Mark::Failed, Texts::Service::proxyFailed.arg(proxyName(*via), target), {said}};
    }
    if (error == QAbstractSocket::ConnectionRefusedError)
        co_return Finding{Mark::Failed, Texts::Service::refused.arg(target), {said}};
    co_return Finding{Mark::Failed, Texts::Service::unreachable.arg(target, said), {}};
}

QCoro::Task<Finding> Line::secure()
{
    if (!tls) co_return Finding{Mark::Noted, Texts::Service::plainHttp, {}};

    Wake wake(this, limit);
    auto errors = std::make_shared<QList<QSslError>>();
    const QMetaObject::Connection a =
        connect(socket, &QSslSocket::encrypted, this, [&wake] { wake.fire(); });
    const QMetaObject::Connection b =
        connect(socket, &QSslSocket::sslErrors, this,
                [errors](const QList<QSslError> &list) { *errors += list; });
    const QMetaObject::Connection c =
        connect(socket, &QSslSocket::errorOccurred, this, [&wake] { wake.fire(); });
    socket->setPeerVerifyName(host);
    socket->startClientEncryption();
    co_await wake.wait();
    disconnect(a);
    disconnect(b);
    disconnect(c);

    if (socket->isEncrypted()) {
        const QSslCertificate certificate = socket->peerCertificate();
        const QString line =
            Texts::Service::certificate.arg(subjectOf(certificate), day(certificate.expiryDate()));
        QStringList details{Texts::Service::issuerLabel + certificate.issuerDisplayName(),
                            Texts::Service::protocolLabel +
                                socket->sessionCipher().protocolString()};
        socket->disconnectFromHost();
        co_return Finding{Mark::Passed, line, details};
    }
    const QString said = socket->errorString();
    socket->abort();
    if (!wake.settled) co_return Finding{Mark::Failed, Texts::Service::handshakeTimeout, {}};
    if (errors->isEmpty())
        co_return Finding{Mark::Failed, Texts::Service::handshakeFailedWith.arg(said), {}};
    QStringList details;
    for (const QSslError &e : std::as_const(*errors))
        details.append(e.errorString());
    details.removeDuplicates();
    co_return Finding{Mark::Failed, tlsReason(*errors, host), details};
}

} // namespace Reach
