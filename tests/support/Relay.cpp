// Starts and drives one development relay process for a test.
#include "tests/support/Relay.h"

#include "launcher/Launcher.h"
#include "launcher/Store.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <csignal>
#include <sys/prctl.h>

namespace {

constexpr int startMs = 15'000;
constexpr int callMs = 15'000;

struct Answer
{
    int status = 0;
    QByteArray body;
    QString error; // transport failure, empty when an HTTP reply came
};

// One blocking exchange; a local event loop keeps the test's own objects running meanwhile.
Answer exchange(const QNetworkRequest &base, const QByteArray &verb, const QByteArray &body)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(base);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(callMs);
    QNetworkReply *reply = nam.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    if (a.status == 0) a.error = reply->errorString();
    delete reply;
    return a;
}

} // namespace

Relay::Relay()
{
    const QString program = qEnvironmentVariable("LUMORA_DEVRELAY");
    if (program.isEmpty()) qFatal("Relay: LUMORA_DEVRELAY is not set; run the test through ctest");

    QByteArray raw(24, Qt::Uninitialized);
    for (auto &c : raw)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    key = QString::fromLatin1(raw.toHex());

    QStringList args{"--port", "0", "--control-key", key};
    const QString source = qEnvironmentVariable("LUMORA_SOURCE");
    if (!source.isEmpty()) {
        seed = source + "/devrelay/seed.json";
        args << "--seed" << seed;
    }

    // The relay must not outlive a test that crashes.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    if (!process.waitForStarted(startMs))
        qFatal("Relay: cannot start %s: %s", qPrintable(program),
               qPrintable(process.errorString()));
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(startMs))
            qFatal("Relay: %s did not report its port (exit code %d)", qPrintable(program),
                   process.exitCode());
    }
    bool ok = false;
    const uint port = QString::fromUtf8(process.readLine().trimmed()).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        qFatal("Relay: %s printed no port number on its first line", qPrintable(program));
    listening = static_cast<quint16>(port);
}

Relay::~Relay()
{
    stop();
}

void Relay::stop()
{
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5000);
}

void Relay::reset()
{
    control("reset");
}

void Relay::forgetLaunchTokens()
{
    QFile file(seed);
    if (!file.open(QIODevice::ReadOnly)) {
        QTest::qFail("the relay's seed file is unknown ($LUMORA_SOURCE) or unreadable", __FILE__,
                     __LINE__);
        return;
    }
    const QJsonArray accounts =
        QJsonDocument::fromJson(file.readAll()).object().value("accounts").toArray();
    for (const QJsonValue account : accounts) {
        const QString profile =
            Launcher::profile(base(), account.toObject().value("id").toInteger());
        if (!Store::erase(profile.toStdString()))
            QTest::qFail(qPrintable(QStringLiteral("a launch token of an earlier test is still "
                                                   "stored for profile %1 (a locked keyring?)")
                                        .arg(profile)),
                         __FILE__, __LINE__);
    }
}

QString Relay::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(listening);
}

QJsonObject Relay::control(const QString &what, const QJsonObject &body)
{
    QNetworkRequest request(QUrl(base() + "/_control/" + what));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("X-Control-Key", key.toLatin1());
    const Answer a = exchange(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
    QJsonObject reply = QJsonDocument::fromJson(a.body).object();
    if (a.status != 200) {
        const QString why = a.error.isEmpty() ? QString::fromUtf8(a.body) : a.error;
        QTest::qFail(qPrintable(QStringLiteral("relay control %1 failed (HTTP %2): %3")
                                    .arg(what)
                                    .arg(a.status)
                                    .arg(why)),
                     __FILE__, __LINE__);
    }
    return reply;
}

void Relay::fault(const QString &path, const QJsonObject &fault)
{
    QJsonObject body = fault;
    body.insert("path", path);
    control("fault", body);
}

void Relay::clearFaults()
{
    control("clear");
}

QJsonArray Relay::log()
{
    return control("log").value("requests").toArray();
}

QList<QJsonObject> Relay::requests(const QString &path)
{
    QList<QJsonObject> found;
    for (const QJsonValue entry : log()) {
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            found.append(entry.toObject());
    }
    return found;
}

void Relay::pay(const QString &checkoutId)
{
    const QUrl pageUrl(base() + "/checkout/" + checkoutId);
    const Answer page = exchange(QNetworkRequest(pageUrl), "GET", {});
    if (page.status != 200) {
        QTest::qFail(qPrintable(QStringLiteral("checkout page %1 answered HTTP %2")
                                    .arg(checkoutId)
                                    .arg(page.status)),
                     __FILE__, __LINE__);
        return;
    }
    // Submit the page's form the way a browser does: its action, its method, its fields.
    const QString html = QString::fromUtf8(page.body);
    static const QRegularExpression formTag(QStringLiteral("<form\\b([^>]*)>(.*?)</form>"),
                                            QRegularExpression::DotMatchesEverythingOption |
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attr(QStringLiteral("(\\w+)\\s*=\\s*\"([^\"]*)\""));
    static const QRegularExpression inputTag(QStringLiteral("<input\\b([^>]*)>"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto form = formTag.match(html);
    if (!form.hasMatch()) {
        QTest::qFail(qPrintable(QStringLiteral("checkout page %1 has no form").arg(checkoutId)),
                     __FILE__, __LINE__);
        return;
    }
    auto attributes = [](const QString &text) {
        QHash<QString, QString> out;
        for (auto it = attr.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            out.insert(m.captured(1).toLower(), m.captured(2));
        }
        return out;
    };
    const auto formAttrs = attributes(form.captured(1));
    QUrlQuery fields;
    for (auto it = inputTag.globalMatch(form.captured(2)); it.hasNext();) {
        const auto input = attributes(it.next().captured(1));
        if (input.contains("name")) fields.addQueryItem(input.value("name"), input.value("value"));
    }
    const QUrl target = pageUrl.resolved(QUrl(formAttrs.value("action")));
    const QByteArray method = formAttrs.value("method", "get").toUpper().toLatin1();
    QNetworkRequest submit(target);
    submit.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    const Answer done = exchange(submit, method, fields.toString(QUrl::FullyEncoded).toLatin1());
    if (done.status != 200)
        QTest::qFail(qPrintable(QStringLiteral("paying checkout %1 answered HTTP %2")
                                    .arg(checkoutId)
                                    .arg(done.status)),
                     __FILE__, __LINE__);
}

void Relay::patchAccount(const QString &name, const QJsonObject &members)
{
    control("account", QJsonObject{{"name", name}, {"members", members}});
}

quint16 Relay::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QString Relay::closedBase()
{
    return QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
}
