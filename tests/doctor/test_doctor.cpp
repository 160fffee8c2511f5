// The line doctor without a window: the way to the relay (a relay over http, a name that does not
// resolve, a closed port, TLS listeners with good and bad certificates, an HTTP proxy that
// tunnels, one that is down and one that refuses), the relay's steps against the development
// relay with its faults, the Codex step with the pinned, an older and the newest Codex CLI, and
// the copied report, which holds no secret.
#include "launcher/Checkup.h"
#include "launcher/Discovery.h"
#include "launcher/Launcher.h"
#include "launcher/Store.h"
#include "launcher/Texts.h"
#include "service/Gateway.h"
#include "service/Texts.h"
#include "session/Doctor.h"
#include "session/Session.h"
#include "session/Texts.h"
#include "tests/doctor/Tls.h"
#include "tests/support/Codex.h"
#include "tests/support/Files.h"
#include "tests/support/Relay.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QVersionNumber>

#include <memory>

namespace {

// An HTTP proxy on 127.0.0.1 that tunnels every CONNECT to one port of this machine, whatever
// host it names (the proxy resolves the relay's name, so the test's own name needs no DNS), or
// refuses them all with 403. It remembers the targets asked for.
class Tunnel
{
public:
    Tunnel(quint16 to, bool refuse) : to(to), refuse(refuse)
    {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *client = server.nextPendingConnection())
                serve(client);
        });
        if (!server.listen(QHostAddress::LocalHost)) qFatal("no proxy");
    }
    quint16 port() const { return server.serverPort(); }
    QStringList asked;

private:
    void serve(QTcpSocket *client)
    {
        auto *head = new QByteArray;
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        QObject::connect(client, &QObject::destroyed, [head] { delete head; });
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, head] {
            if (client->property("tunnel").toBool()) return;
            *head += client->readAll();
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> words = head->left(head->indexOf("\r\n")).split(' ');
            asked.append(QString::fromLatin1(words.value(1)));
            if (refuse || words.value(0) != "CONNECT") {
                client->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            client->setProperty("tunnel", true);
            auto *upstream = new QTcpSocket(client);
            const QByteArray rest = head->mid(end + 4);
            QObject::connect(upstream, &QTcpSocket::connected, client, [client, upstream, rest] {
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                if (!rest.isEmpty()) upstream->write(rest);
                QObject::connect(client, &QTcpSocket::readyRead, upstream,
                                 [client, upstream] { upstream->write(client->readAll()); });
                QObject::connect(upstream, &QTcpSocket::readyRead, client,
                                 [client, upstream] { client->write(upstream->readAll()); });
                QObject::connect(upstream, &QTcpSocket::disconnected, client,
                                 &QTcpSocket::disconnectFromHost);
            });
            upstream->connectToHost(QHostAddress::LocalHost, to);
        });
    }
    QTcpServer server;
    quint16 to;
    bool refuse;
};

// The states of the run's steps as letters: P passed, F failed, N noted, - not run.
QString marks(const Doctor &doctor)
{
    QString out;
    for (const Doctor::Step &step : doctor.steps()) {
        switch (step.state) {
        case Doctor::State::Passed:
            out += u'P';
            break;
        case Doctor::State::Failed:
            out += u'F';
            break;
        case Doctor::State::Noted:
            out += u'N';
            break;
        case Doctor::State::Waiting:
            out += u'-';
            break;
        case Doctor::State::Running:
            out += u'R';
            break;
        }
    }
    return out;
}

void runToEnd(Doctor &doctor)
{
    QSignalSpy finished(&doctor, &Doctor::finished);
    doctor.run();
    QVERIFY(doctor.running());
    QVERIFY(finished.wait(120000));
    QVERIFY(!doctor.running());
}

QString codexOf(const QString &version)
{
    if (version.isEmpty()) return codexBinary();
    return source(QStringLiteral(".cache/codex-") + version +
                  QStringLiteral("/node_modules/.bin/codex"));
}

} // namespace

class DoctorTest : public QObject
{
    Q_OBJECT

    Relay relay;
    QTemporaryDir scratch;
    QList<QSslCertificate> trusted; // the system's, put back after each case

    QString at(const QString &relative) const { return scratch.filePath(relative); }

    // A machine of the test's own: data folders, the given Codex CLI at one of the tool
    // locations (none for an empty path) and no desktop entry.
    void machine(const QString &codex)
    {
        QDir(at("root")).removeRecursively();
        QDir(at("data")).removeRecursively();
        qputenv("XDG_DATA_HOME", QFile::encodeName(at("data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(at("dirs")));
        Launcher::places() = {at("root"), at("home"), qEnvironmentVariable("LUMORA_BIN")};
        QVERIFY(QDir().mkpath(at("root/usr/local/bin")));
        if (!codex.isEmpty()) {
            QVERIFY2(QFileInfo(codex).isExecutable(), qPrintable(codex));
            QVERIFY(QFile::link(codex, at("root/usr/local/bin/codex")));
        }
    }

    void signIn(Session &session)
    {
        session.runSignIn({QStringLiteral("demo"), QStringLiteral("demo1234")});
        QTRY_VERIFY(session.isSigned());
        QTRY_VERIFY(!session.busy());
    }

    void trust(bool on)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> cas = trusted;
        if (on) cas += QSslCertificate(fixture(QStringLiteral("ca.pem")));
        config.setCaCertificates(cas);
        QSslConfiguration::setDefaultConfiguration(config);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        qputenv("TZ", "UTC");
        trusted = QSslConfiguration::defaultConfiguration().caCertificates();
    }

    void init()
    {
        relay.reset();
        relay.forgetLaunchTokens();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        trust(false);
    }

    void cleanupTestCase() { Launcher::places() = {}; }

    // Steps 1 to 3, signed out as on the sign-in page.
    void reach_data()
    {
        QTest::addColumn<QString>("base");        // {tls} and {closed} stand for ports
        QTest::addColumn<QString>("certificate"); // of the TLS listener
        QTest::addColumn<bool>("trusted");        // its issuer among the trusted ones
        QTest::addColumn<QString>("proxy");       // "", "tunnel", "refusing" or "down"
        QTest::addColumn<QString>("expected");    // marks()
        QTest::addColumn<int>("step");            // the step whose line is checked
        QTest::addColumn<QString>("line");        // {proxy} stands for its port

        QTest::newRow("relay over http") << QString() << QString() << false << QString() << "PPN"
                                         << 2 << Texts::Service::plainHttp;
        QTest::newRow("name that does not resolve")
            << "https://relay.invalid" << QString() << false << QString() << "F--" << 0
            << QStringLiteral("无法解析 relay.invalid：请检查网络或 DNS 设置。");
        QTest::newRow("closed port")
            << "http://127.0.0.1:{closed}" << QString() << false << QString() << "PF-" << 1
            << QStringLiteral("127.0.0.1:{closed} "
                              "拒绝连接：中继服务未在该端口运行，请检查网络或联系服务提供方。");
        QTest::newRow("good certificate")
            << "https://127.0.0.1:{tls}"
            << "good" << true << QString() << "PPP" << 2
            << QStringLiteral("证书主题 relay.test，有效期至 2045-01-01。");
        QTest::newRow("expired certificate")
            << "https://127.0.0.1:{tls}"
            << "expired" << true << QString() << "PPF" << 2
            << QStringLiteral("证书已于 2020-01-02 过期：请联系服务提供方。");
        QTest::newRow("certificate of another host")
            << "https://127.0.0.1:{tls}"
            << "elsewhere" << true << QString() << "PPF" << 2
            << QStringLiteral("证书不属于 127.0.0.1（证书主题 "
                              "other.example）：请检查中继服务地址，或联系服务提供方。");
        QTest::newRow("unknown issuer")
            << "https://127.0.0.1:{tls}"
            << "good" << false << QString() << "PPF" << 2
            << QStringLiteral("证书的签发者不受信任（签发者 Lumora Test "
                              "CA）：请联系服务提供方；使用代理时，请检查代理是否替换了证书。");
        QTest::newRow("through a proxy")
            << "https://relay.test:{tls}"
            << "good" << true << "tunnel"
            << "PPP" << 1
            << QStringLiteral("已通过 HTTP 代理 127.0.0.1:{proxy} 连接 relay.test:{tls}。");
        QTest::newRow("proxy that refuses")
            << "https://relay.test:{tls}"
            << "good" << true << "refusing"
            << "PF-" << 1
            << QStringLiteral("HTTP 代理 127.0.0.1:{proxy} 未能连接 "
                              "relay.test:{tls}：请检查代理设置，或换用其他线路。");
        QTest::newRow("proxy that is down")
            << "https://relay.test:443" << QString() << false << "down"
            << "PF-" << 1
            << QStringLiteral("HTTP 代理 127.0.0.1:{proxy} 拒绝连接：请检查代理是否在运行。");
    }
    void reach()
    {
        QFETCH(QString, base);
        QFETCH(QString, certificate);
        QFETCH(bool, trusted);
        QFETCH(QString, proxy);
        QFETCH(QString, expected);
        QFETCH(int, step);
        QFETCH(QString, line);

        std::unique_ptr<TlsListener> tls;
        if (!certificate.isEmpty()) tls = std::make_unique<TlsListener>(certificate);
        trust(trusted);
        std::unique_ptr<Tunnel> tunnel;
        quint16 proxyPort = 0;
        if (proxy == u"tunnel" || proxy == u"refusing") {
            tunnel = std::make_unique<Tunnel>(tls ? tls->port() : 0, proxy == u"refusing");
            proxyPort = tunnel->port();
        } else if (proxy == u"down") {
            proxyPort = Relay::closedPort();
        }
        if (proxyPort)
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyPort,
                              QStringLiteral("proxyuser"), QStringLiteral("proxysecret")));
        const quint16 closed = Relay::closedPort();
        const auto fill = [&](QString text) {
            text.replace(QStringLiteral("{tls}"), QString::number(tls ? tls->port() : 0));
            text.replace(QStringLiteral("{closed}"), QString::number(closed));
            text.replace(QStringLiteral("{proxy}"), QString::number(proxyPort));
            return text;
        };
        if (base.isEmpty()) base = relay.base();

        Session session(fill(base));
        Doctor doctor(session, false);
        doctor.limit = std::chrono::seconds(15);
        QCOMPARE(doctor.steps().size(), 3);
        QCOMPARE(marks(doctor), QStringLiteral("---"));
        runToEnd(doctor);
        QCOMPARE(marks(doctor), expected);
        QCOMPARE(doctor.steps().at(step).line, fill(line));
        for (const Doctor::Step &s : doctor.steps())
            QCOMPARE(s.ms >= 0, s.state != Doctor::State::Waiting);
        if (tunnel) {
            // The proxy was asked for the relay by name: this machine resolved only the proxy.
            QCOMPARE(tunnel->asked, QStringList{fill(QStringLiteral("relay.test:{tls}"))});
            QCOMPARE(doctor.steps().at(0).line,
                     fill(QStringLiteral(
                         "经 HTTP 代理 127.0.0.1:{proxy} 访问，中继服务的域名由代理解析。")));
        }
        // The report names the proxy by its address alone.
        const QString report = doctor.report();
        QVERIFY(!report.contains(QStringLiteral("proxyuser")));
        QVERIFY(!report.contains(QStringLiteral("proxysecret")));
        if (proxyPort)
            QVERIFY(report.contains(fill(QStringLiteral("线路：经 HTTP 代理 127.0.0.1:{proxy}"))));
        // Signed out, nothing of an account is asked.
        QCOMPARE(relay.count(QStringLiteral("/me")), 0);
    }

    // The reason of a failed handshake, when several certificate errors come at once.
    void tlsReasons()
    {
        const QSslCertificate expired(fixture(QStringLiteral("expired.pem")));
        const QList<QSslError> errors{
            QSslError(QSslError::HostNameMismatch, expired),
            QSslError(QSslError::UnableToGetLocalIssuerCertificate, expired),
            QSslError(QSslError::CertificateExpired, expired)};
        QCOMPARE(Reach::tlsReason(errors, QStringLiteral("relay.example.com")),
                 QStringLiteral("证书已于 2020-01-02 过期：请联系服务提供方。"));
        QCOMPARE(
            Reach::tlsReason({errors.at(0), errors.at(1)}, QStringLiteral("relay.example.com")),
            QStringLiteral("证书不属于 relay.example.com（证书主题 "
                           "relay.test）：请检查中继服务地址，或联系服务提供方。"));
    }

    // All seven steps against the development relay, signed in, with the pinned Codex.
    void fullRun()
    {
        machine(codexBinary());
        Session session(relay.base());
        signIn(session);
        const QString profile = session.profile();
        const int before = int(relay.log().size());
        Doctor doctor(session, true);
        QCOMPARE(doctor.steps().size(), 7);
        runToEnd(doctor);
        QCOMPARE(marks(doctor), QStringLiteral("PPNPPPP"));
        QCOMPARE(doctor.steps().at(3).line, QStringLiteral("中继服务已接受登录：账号 demo。"));
        QCOMPARE(doctor.steps().at(4).line, QStringLiteral("模型 gpt-6.3-astra 可用。"));
        QCOMPARE(doctor.steps().at(5).line, QStringLiteral("已收到 gpt-6.3-astra 的流式回复。"));
        const QString version =
            QString::fromUtf8(readFile(source("scripts/codex-version")).trimmed());
        QCOMPARE(doctor.steps().at(6).line,
                 QStringLiteral("Codex %1 可读取配置，支持命令认证；本次登录尚未启动 "
                                "Codex，启动凭证将在启动时生成。")
                     .arg(version));
        QVERIFY(doctor.steps().at(6).details.contains(Texts::Launcher::cliLabel +
                                                      at("root/usr/local/bin/codex")));
        QVERIFY(doctor.steps().at(6).details.contains(QStringLiteral("桌面应用：未找到")));

        // On the wire: one account read, one probe, one streamed request; the Codex step and the
        // rest sent nothing to the relay.
        const QJsonArray log = relay.log();
        QStringList paths;
        for (qsizetype i = before; i < log.size(); ++i)
            paths.append(log.at(i).toObject().value("path").toString());
        QCOMPARE(paths, (QStringList{"/me", "/probe", "/v1/responses"}));
        // No launch token was made on this machine, and no profile folder.
        QVERIFY(!Store::lookup(profile.toStdString()));
        QVERIFY(!QFileInfo::exists(Launcher::folderPath(profile)));

        // The copied report: every step, and no secret of the run.
        const QString report = doctor.report();
        for (const QString &title : Doctor::titles())
            QVERIFY2(report.contains(title), qPrintable(title));
        const QString probeToken =
            relay.requests(QStringLiteral("/v1/responses")).last().value("launchToken").toString();
        QVERIFY(!probeToken.isEmpty());
        for (const QString &secret :
             {session.api().access, probeToken, QStringLiteral("demo1234")}) {
            QVERIFY(!secret.isEmpty());
            QVERIFY2(!report.contains(secret), "a secret in the report");
        }
        QVERIFY(report.contains(QStringLiteral("7. Codex：通过")));
    }

    // A relay whose account record carries no history: the doctor reads none, so every step
    // shows as it does with one.
    void withoutHistory()
    {
        machine(codexBinary());
        Session session(relay.base());
        signIn(session);
        relay.fault(QStringLiteral("/me"), {{"omit", QJsonArray{"history"}}});
        Doctor doctor(session, true);
        runToEnd(doctor);
        QCOMPARE(marks(doctor), QStringLiteral("PPNPPPP"));
        QCOMPARE(doctor.steps().at(3).line, QStringLiteral("中继服务已接受登录：账号 demo。"));
    }

    // Steps 4 to 6 failing at the relay: the run ends there, later steps not run.
    void relaySteps_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("line");
        const QJsonObject refusal{
            {"error", QJsonObject{{"message", QStringLiteral("积分不足，请先充值。")}}}};
        QTest::newRow("sign-in refused")
            << "/me" << QJsonObject{{"status", 401}} << "PPNF---" << Texts::Session::signInExpired;
        QTest::newRow("not a relay") << "/me" << QJsonObject{{"body", "<html>router login</html>"}}
                                     << "PPNF---" << Texts::Session::notRelay;
        QTest::newRow("relay too old") << "/me" << QJsonObject{{"omit", QJsonArray{"models"}}}
                                       << "PPNF---" << Texts::Session::tooOld;
        QTest::newRow("model refused")
            << "/probe"
            << QJsonObject{{"status", 402},
                           {"body", QString::fromUtf8(QJsonDocument(refusal).toJson())}}
            << "PPNPF--" << QStringLiteral("模型 gpt-6.3-astra 不可用：积分不足，请先充值。");
        QTest::newRow("stream refused")
            << "/v1/responses" << QJsonObject{{"status", 503}} << "PPNPPF-"
            << QStringLiteral("服务暂时不可用（模拟故障）。");
        QTest::newRow("stream cut")
            << "/v1/responses" << QJsonObject{{"drop", true}} << "PPNPPF-"
            << QStringLiteral(
                   "中继服务的答复中断（Connection closed）：请稍后重试，或联系服务提供方。");
    }
    void relaySteps()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, expected);
        QFETCH(QString, line);
        machine(codexBinary());
        Session session(relay.base());
        signIn(session);
        relay.fault(path, fault);
        Doctor doctor(session, true);
        runToEnd(doctor);
        QCOMPARE(marks(doctor), expected);
        const int failed = doctor.failedAt();
        QVERIFY(failed >= 3);
        QCOMPARE(doctor.steps().at(failed).line, line);
        // The steps after it were not run: none of their requests reached the relay.
        if (failed == 3) QCOMPARE(relay.count(QStringLiteral("/probe")), 0);
        if (failed <= 4) QCOMPARE(relay.count(QStringLiteral("/v1/responses")), 0);
    }

    // Step 7 with each Codex: the pinned one, the last one without command auth, the newest, none,
    // one that never answers.
    void codexStep_data()
    {
        QTest::addColumn<QString>(
            "codex"); // a version of .cache/codex-<version>, "pinned", "none", "desktop", "hangs"
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("line");
        const QString pinned =
            QString::fromUtf8(readFile(source("scripts/codex-version")).trimmed());
        const QString ready = QStringLiteral(
            "Codex %1 可读取配置，支持命令认证；本次登录尚未启动 Codex，启动凭证将在启动时生成。");
        QTest::newRow("pinned") << "pinned" << true << ready.arg(pinned);
        for (const QByteArray &raw : readFile(source("scripts/codex-also")).split('\n')) {
            const QString version = QString::fromUtf8(raw.trimmed());
            if (version.isEmpty()) continue;
            // Command auth begins with Codex 0.118.0.
            const bool knows = QVersionNumber::fromString(version) >= QVersionNumber(0, 118, 0);
            QTest::newRow(qPrintable(version))
                << version << knows
                << (knows ? ready.arg(version) : Texts::Launcher::noCommandAuth.arg(version));
        }
        QTest::newRow("none") << "none" << false << Texts::Launcher::codexMissing;
        QTest::newRow("desktop only")
            << "desktop" << true
            << QStringLiteral("找到 Codex 桌面应用；未找到命令行工具，无法检查版本；"
                              "本次登录尚未启动 Codex，启动凭证将在启动时生成。");
        QTest::newRow("hangs") << "hangs" << false
                               << QStringLiteral(
                                      "codex --version 在 1 秒内没有答复：请重新安装 Codex。");
    }
    void codexStep()
    {
        QFETCH(QString, codex);
        QFETCH(bool, passes);
        QFETCH(QString, line);
        if (codex == u"hangs") {
            QVERIFY(writeFile(at("hanging-codex"), "#!/bin/sh\nexec sleep 30\n", true));
            machine(at("hanging-codex"));
        } else if (codex == u"desktop") {
            machine(QString());
            QVERIFY(writeFile(at("desk/codex-desktop"), "#!/bin/sh\nexit 0\n", true));
            codexDesktopEntry(at("data/applications"), at("desk/codex-desktop"));
        } else {
            machine(codex == u"none"     ? QString()
                    : codex == u"pinned" ? codexOf({})
                                         : codexOf(codex));
        }
        Session session(relay.base());
        signIn(session);
        Doctor doctor(session, true);
        doctor.codexLimit = std::chrono::seconds(codex == u"hangs" ? 1 : 20);
        runToEnd(doctor);
        const QString last = codex == u"desktop" ? QStringLiteral("N")
                             : passes            ? QStringLiteral("P")
                                                 : QStringLiteral("F");
        QCOMPARE(marks(doctor), QStringLiteral("PPNPPP") + last);
        QVERIFY2(doctor.steps().at(6).line == line, qPrintable(doctor.report()));
        if (codex == u"desktop")
            QVERIFY(doctor.steps().at(6).details.contains(Texts::Launcher::desktopLabel +
                                                          at("desk/codex-desktop")));
    }

    // provider-auth for this account: answered once a token is stored, a failure when a launch of
    // this sign-in stored one that is gone.
    void providerAuth()
    {
        machine(codexBinary());
        QVERIFY(writeFile(at("terminal"), "#!/bin/sh\nexit 0\n", true));
        qputenv("TERMINAL", QFile::encodeName(at("terminal")));
        Session session(relay.base());
        signIn(session);
        QVERIFY(QDir().mkpath(at("project")));
        QVERIFY(session.task([&] { return session.launch().startTerminal(at("project")); }));
        QTRY_VERIFY(!session.busy());
        QVERIFY2(!session.failed(), qPrintable(session.notice()));
        const QString profile = session.profile();
        QVERIFY(session.launch().launchedHere(profile));
        const std::optional<std::string> token = Store::lookup(profile.toStdString());
        QVERIFY(token);

        Doctor doctor(session, true);
        runToEnd(doctor);
        QCOMPARE(marks(doctor), QStringLiteral("PPNPPPP"));
        QVERIFY(doctor.steps().at(6).line.endsWith(Texts::Launcher::authAnswers));
        QVERIFY(!doctor.report().contains(QString::fromStdString(*token)));

        QVERIFY(Store::erase(profile.toStdString()));
        runToEnd(doctor);
        QCOMPARE(marks(doctor), QStringLiteral("PPNPPPF"));
        QCOMPARE(doctor.steps().at(6).line, Texts::Launcher::authNoToken);
        qunsetenv("TERMINAL");
    }

    // A sign-out ends a run under way: its requests are dropped and nothing more is written.
    void signOutStops()
    {
        machine(codexBinary());
        Session session(relay.base());
        signIn(session);
        relay.fault(QStringLiteral("/me"), {{"delay", 30000}}); // past any sign-out
        Doctor doctor(session, true);
        QSignalSpy finished(&doctor, &Doctor::finished);
        doctor.run();
        QTRY_COMPARE(doctor.steps().at(3).state, Doctor::State::Running);
        relay.clearFaults();
        session.signOut();
        QTRY_VERIFY(!session.isSigned());
        QCOMPARE(finished.count(), 1);
        QVERIFY(!doctor.running());
        QVERIFY2(marks(doctor) == QStringLiteral("PPN----"), qPrintable(doctor.report()));
        // The account read was dropped with its connection: the relay found no one to answer.
        const auto abandoned = [&] {
            const QList<QJsonObject> reads = relay.requests(QStringLiteral("/me"));
            return !reads.isEmpty() && reads.last().value("abandoned").toBool();
        };
        QTRY_VERIFY_WITH_TIMEOUT(abandoned(), 15000);
        QVERIFY2(marks(doctor) == QStringLiteral("PPN----"), qPrintable(doctor.report()));
        QCOMPARE(relay.count(QStringLiteral("/probe")), 0);
        // Signed out, a full run is not started.
        doctor.run();
        QVERIFY(!doctor.running());
    }

    void versions_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("version");
        QTest::newRow("cli") << QByteArray("codex-cli 0.177.3\n") << "0.177.3";
        QTest::newRow("pre-release")
            << QByteArray("codex-cli 0.178.0-alpha.2\n") << "0.178.0-alpha.2";
        QTest::newRow("second line only") << QByteArray("hello\ncodex 1.2.3\n") << QString();
        QTest::newRow("nothing") << QByteArray() << QString();
    }
    void versions()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, version);
        QCOMPARE(Launcher::versionIn(output), version);
    }

    void authCommandTakenOut()
    {
        const QString config = QStringLiteral(
            "model = \"m\"\n[model_providers.ferrow]\nname = \"x\"\n[model_providers.ferrow.auth]\n"
            "command = \"/usr/bin/lumora\"\nargs = [\"--provider-auth\", \"id\"]\n[other]\ncommand "
            "= 1\n");
        QCOMPARE(
            Launcher::withoutKey(config, QStringLiteral("[model_providers.ferrow.auth]"),
                                 QStringLiteral("command")),
            QStringLiteral("model = \"m\"\n[model_providers.ferrow]\nname = \"x\"\n"
                           "[model_providers.ferrow.auth]\nargs = [\"--provider-auth\", \"id\"]\n"
                           "[other]\ncommand = 1\n"));
        QCOMPARE(Launcher::withoutKey(config, QString(), QStringLiteral("model")),
                 config.mid(config.indexOf(u'\n') + 1));
    }
};

QTEST_GUILESS_MAIN(DoctorTest)
#include "test_doctor.moc"
