// The line doctor's network checks. Each wait ends on the first of its events or its limit: the
// handlers note what happened and fire the Line's wake timer at once, the limit fires it late. The
// timer belongs to the Line, so a check whose Line was deleted is never resumed.
#include "service/Reach.h"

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
    return name.isEmpty() ? QStringLiteral("（无）") : name;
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
    return kind + QStringLiteral(" 代理 ") + hostPort(proxy.hostName(), proxy.port());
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
        return QStringLiteral("证书已于 %1 过期：请联系服务提供方。")
            .arg(day(e->certificate().expiryDate()));
    if (const QSslError *e = find({QSslError::CertificateNotYetValid}))
        return QStringLiteral("证书 %1 起才生效：请检查本机时间，或联系服务提供方。")
            .arg(day(e->certificate().effectiveDate()));
    if (const QSslError *e = find({QSslError::HostNameMismatch}))
        return QStringLiteral(
                   "证书不属于 %1（证书主题 %2）：请检查中继服务地址，或联系服务提供方。")
            .arg(host, subjectOf(e->certificate()));
    if (find({QSslError::CertificateRevoked, QSslError::CertificateBlacklisted}))
        return QStringLiteral("证书已被吊销：请联系服务提供方。");
    if (const QSslError *e = find(
            {QSslError::SelfSignedCertificate, QSslError::SelfSignedCertificateInChain,
             QSslError::UnableToGetLocalIssuerCertificate, QSslError::UnableToGetIssuerCertificate,
             QSslError::UnableToVerifyFirstCertificate, QSslError::CertificateUntrusted,
             QSslError::InvalidCaCertificate})) {
        const QString issuer = e->certificate().issuerDisplayName();
        return QStringLiteral("证书的签发者不受信任（%"
                              "1）：请联系服务提供方；使用代理时，请检查代理是否替换了证书。")
            .arg(issuer.isEmpty() ? QStringLiteral("签发者未知")
                                  : QStringLiteral("签发者 ") + issuer);
    }
    if (!errors.isEmpty())
        return QStringLiteral("证书无效（%1）：请联系服务提供方。")
            .arg(errors.first().errorString());
    return QStringLiteral("TLS 握手失败：请联系服务提供方。");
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
    const QString shown = via ? QStringLiteral("代理 ") + name : name;
    QHostAddress literal;
    if (literal.setAddress(name)) {
        if (via)
            co_return Finding{
                Mark::Passed,
                QStringLiteral("经 %1 访问，中继服务的域名由代理解析。").arg(proxyName(*via)),
                {}};
        co_return Finding{Mark::Passed, QStringLiteral("%1 是 IP 地址，无需解析。").arg(name), {}};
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
        co_return Finding{
            Mark::Failed, QStringLiteral("解析 %1 超时：请检查网络或 DNS 设置。").arg(shown), {}};
    }
    if (result->error() != QHostInfo::NoError || result->addresses().isEmpty()) {
        const QString what =
            via ? QStringLiteral("请检查代理设置。") : QStringLiteral("请检查网络或 DNS 设置。");
        co_return Finding{Mark::Failed,
                          QStringLiteral("无法解析 %1：%2").arg(shown, what),
                          {result->errorString()}};
    }
    QStringList addresses;
    for (const QHostAddress &a : result->addresses())
        addresses.append(a.toString());
    addresses.removeDuplicates();
    QString line =
        QStringLiteral("%1 解析为 %2。").arg(shown, addresses.join(QStringLiteral("、")));
    if (via) line += QStringLiteral("中继服务的域名由代理解析。");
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

    const QString through = via ? QStringLiteral("通过 ") + proxyName(*via) + u' ' : QString();
    if (socket->state() == QAbstractSocket::ConnectedState) {
        QString line =
            via ? QStringLiteral("已%1连接 %2。").arg(through, target)
                : QStringLiteral("已连接 %1（%2）。").arg(target, socket->peerAddress().toString());
        co_return Finding{Mark::Passed, line, {}};
    }
    const QAbstractSocket::SocketError error = socket->error();
    const QString said = socket->errorString();
    socket->abort();
    if (!wake.settled || error == QAbstractSocket::SocketTimeoutError ||
        error == QAbstractSocket::ProxyConnectionTimeoutError)
        co_return Finding{
            Mark::Failed,
            QStringLiteral("%1连接 %2 超时：请检查网络、防火墙或代理设置。").arg(through, target),
            {}};
    if (via) {
        if (error == QAbstractSocket::ProxyConnectionRefusedError)
            co_return Finding{
                Mark::Failed,
                QStringLiteral("%1 拒绝连接：请检查代理是否在运行。").arg(proxyName(*via)),
                {said}};
        if (error == QAbstractSocket::ProxyAuthenticationRequiredError)
            co_return Finding{
                Mark::Failed,
                QStringLiteral("%1 要求登录：请检查代理的账号设置。").arg(proxyName(*via)),
                {said}};
        co_return Finding{Mark::Failed,
                          QStringLiteral("%1 未能连接 %2：请检查代理设置，或换用其他线路。")
                              .arg(proxyName(*via), target),
                          {said}};
    }
    if (error == QAbstractSocket::ConnectionRefusedError)
        co_return Finding{
            Mark::Failed,
            QStringLiteral("%1 拒绝连接：中继服务未在该端口运行，请检查网络或联系服务提供方。")
                .arg(target),
            {said}};
    co_return Finding{
        Mark::Failed, QStringLiteral("无法连接 %1（%2）：请检查网络设置。").arg(target, said), {}};
}

QCoro::Task<Finding> Line::secure()
{
    if (!tls) co_return Finding{Mark::Noted, QStringLiteral("本机 http 服务，不使用 TLS。"), {}};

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
        const QString line = QStringLiteral("证书主题 %1，有效期至 %2。")
                                 .arg(subjectOf(certificate), day(certificate.expiryDate()));
        QStringList details{QStringLiteral("签发者：") + certificate.issuerDisplayName(),
                            QStringLiteral("协议：") + socket->sessionCipher().protocolString()};
        socket->disconnectFromHost();
        co_return Finding{Mark::Passed, line, details};
    }
    const QString said = socket->errorString();
    socket->abort();
    if (!wake.settled)
        co_return Finding{Mark::Failed,
                          QStringLiteral("TLS 握手超时：请检查网络或代理设置，或联系服务提供方。"),
                          {}};
    if (errors->isEmpty())
        co_return Finding{
            Mark::Failed,
            QStringLiteral("TLS 握手失败（%1）：请检查中继服务地址，或联系服务提供方。").arg(said),
            {}};
    QStringList details;
    for (const QSslError &e : std::as_const(*errors))
        details.append(e.errorString());
    details.removeDuplicates();
    co_return Finding{Mark::Failed, tlsReason(*errors, host), details};
}

} // namespace Reach
