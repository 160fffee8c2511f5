// What the doctor's two test binaries share: the files of tls/ (a test CA and certificates made
// for these tests only) and a TLS listener on 127.0.0.1 that serves one of them.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QString>
#include <QTcpSocket>

namespace {

QString source(const QString &relative)
{
    return qEnvironmentVariable("LUMORA_SOURCE") + u'/' + relative;
}

QByteArray fixture(const QString &name)
{
    QFile file(source(QStringLiteral("tests/doctor/tls/") + name));
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing TLS fixture %s", qPrintable(name));
    return file.readAll();
}

// A TLS listener on 127.0.0.1 with one of the fixture certificates; it takes the handshake and
// then closes, as a relay would after nothing was asked.
class TlsListener
{
public:
    explicit TlsListener(const QString &certificate)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(fixture(certificate + QStringLiteral(".pem"))));
        config.setPrivateKey(QSslKey(fixture(QStringLiteral("key.pem")), QSsl::Ec));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(config);
        QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server, [this] {
            while (QTcpSocket *s = server.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        });
        if (!server.listen(QHostAddress::LocalHost)) qFatal("no TLS listener");
    }
    quint16 port() const { return server.serverPort(); }

private:
    QSslServer server;
};

} // namespace
