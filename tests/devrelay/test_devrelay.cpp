// The development relay as its clients see it: endpoints and their refusals, the fault switches,
// the checkout page, the launch-token rule of the Responses stream, and bad input answered
// without taking the relay down.
#include "launcher/Launcher.h"
#include "launcher/Store.h"
#include "tests/support/Relay.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

struct Reply
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // lower-case names

    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString message() const { return json().value("error").toObject().value("message").toString(); }
};

// The "data:" payloads of an event stream, in order.
QList<QByteArray> dataLines(const QByteArray &stream)
{
    QList<QByteArray> out;
    for (const QByteArray &line : stream.split('\n')) {
        if (line.startsWith("data:")) out << line.mid(5).trimmed();
    }
    return out;
}

QString typeOf(const QByteArray &data)
{
    return QJsonDocument::fromJson(data).object().value("type").toString();
}

} // namespace

class TestDevrelay : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Relay> relay;
    QNetworkAccessManager nam;

    QNetworkReply *start(const QString &path, const QByteArray &body, const QString &bearer = {},
                         const QByteArray &verb = "POST")
    {
        QNetworkRequest request(QUrl(relay->base() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(15000);
        if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
        return nam.sendCustomRequest(request, verb, body);
    }

    static Reply finish(QNetworkReply *reply)
    {
        if (!reply->isFinished()) QSignalSpy(reply, &QNetworkReply::finished).wait(20000);
        Reply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.error = reply->error();
        r.body = reply->readAll();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            r.headers.insert(name.toLower(), value);
        reply->deleteLater();
        return r;
    }

    Reply raw(const QString &path, const QByteArray &body, const QString &bearer = {},
              const QByteArray &verb = "POST")
    {
        return finish(start(path, body, bearer, verb));
    }

    Reply post(const QString &path, const QJsonObject &body = {}, const QString &bearer = {})
    {
        return raw(path, QJsonDocument(body).toJson(QJsonDocument::Compact), bearer);
    }

    QString signIn(const QString &name = "demo", const QString &password = "demo1234")
    {
        return post("/login", {{"name", name}, {"password", password}})
            .json()
            .value("token")
            .toString();
    }

    QString launchToken(const QString &model = "gpt-6.3-astra")
    {
        return post("/launch", {{"model", model}}, signIn()).json().value("token").toString();
    }

    // Bytes written straight to the relay's socket, and everything it sends back until it closes
    // the connection (or has sent `replies` complete answers).
    QByteArray wire(const QByteArray &bytes, bool halfClose = false)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, relay->port());
        if (!socket.waitForConnected(5000)) return {};
        socket.write(bytes);
        socket.flush();
        if (halfClose) {
            socket.abort();
            return {};
        }
        QByteArray got;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            got += socket.readAll();
        got += socket.readAll();
        return got;
    }

    void stillServing() { QVERIFY(!signIn().isEmpty()); }

private slots:
    void init() { relay = std::make_unique<Relay>(); }
    void cleanup() { relay.reset(); }

    void signInAndRegister_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        auto row = [](const char *name, const char *path, const QJsonObject &body, int status,
                      const char *message = "") {
            QTest::newRow(name) << path << body << status << QString::fromUtf8(message);
        };
        row("login", "/login", {{"name", "demo"}, {"password", "demo1234"}}, 200);
        row("wrong password", "/login", {{"name", "demo"}, {"password", "demo12345"}}, 401,
            "账号或密码错误。");
        row("unknown account", "/login", {{"name", "nobody"}, {"password", "demo1234"}}, 401,
            "账号或密码错误。");
        row("password missing", "/login", {{"name", "demo"}}, 400, "请输入账号和密码。");
        row("password not text", "/login", {{"name", "demo"}, {"password", 1234}}, 400,
            "请输入账号和密码。");
        row("register", "/register", {{"name", "Alice2"}, {"password", "secret99"}}, 200);
        row("name taken", "/register", {{"name", "demo"}, {"password", "secret99"}}, 409,
            "该账号已被注册。");
        row("name too short", "/register", {{"name", "ab"}, {"password", "secret99"}}, 400,
            "账号须为 3 到 16 位字母或数字。");
        row("name too long", "/register", {{"name", "abcdefghijklmnopq"}, {"password", "secret99"}},
            400, "账号须为 3 到 16 位字母或数字。");
        row("name with a space", "/register", {{"name", "al ice"}, {"password", "secret99"}}, 400,
            "账号须为 3 到 16 位字母或数字。");
        row("name not ascii", "/register", {{"name", "用户名字"}, {"password", "secret99"}}, 400,
            "账号须为 3 到 16 位字母或数字。");
        row("password too short", "/register", {{"name", "alice"}, {"password", "12345"}}, 400,
            "密码至少需要 6 位。");
    }

    void signInAndRegister()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, message);

        const Reply r = post(path, body);
        QCOMPARE(r.status, status);
        if (status != 200) {
            QCOMPARE(r.message(), message);
            QVERIFY(!r.json().contains("token"));
            return;
        }
        const QString token = r.json().value("token").toString();
        QVERIFY(token.size() >= 32);
        QCOMPARE(r.json().value("name").toString(), body.value("name").toString());
        QVERIFY(r.json().contains("models"));
        // The token signs in as that account, and only the password given opens it again.
        QCOMPARE(post("/me", {}, token).json().value("name"), body.value("name"));
        QVERIFY(
            !signIn(body.value("name").toString(), body.value("password").toString()).isEmpty());
        QVERIFY(signIn(body.value("name").toString(), "wrong-one").isEmpty());
    }

    void newAccountStartsEmpty()
    {
        const QJsonObject r =
            post("/register", {{"name", "fresh1"}, {"password", "secret99"}}).json();
        QCOMPARE(r.value("total").toInteger(), 0);
        QCOMPARE(r.value("credit").toInteger(), 0);
        QCOMPARE(r.value("plan").toString(), QString());
        QVERIFY(r.value("id").toInteger() > 1002);
        QVERIFY(!r.value("plans").toArray().isEmpty());
        QCOMPARE(post("/launch", {{"model", "gpt-6.3-astra"}}, r.value("token").toString()).status,
                 402);
    }

    void tokensAreRandom()
    {
        QVERIFY(signIn() != signIn());
        QVERIFY(launchToken() != launchToken());
    }

    void bearerRequired_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("bearer");
        for (const char *path : {"/logout", "/me", "/billing/checkout", "/billing/status",
                                 "/redeem", "/launch", "/probe"}) {
            QTest::newRow(QByteArray(path).append(" without token").constData()) << path << "";
            QTest::newRow(QByteArray(path).append(" with a made-up token").constData())
                << path << "0123456789abcdef0123456789abcdef";
        }
    }

    void bearerRequired()
    {
        QFETCH(QString, path);
        QFETCH(QString, bearer);
        const Reply r = post(path, {{"plan", "pro"}, {"model", "gpt-6.3-astra"}}, bearer);
        QCOMPARE(r.status, 401);
        QCOMPARE(r.message(), QStringLiteral("登录已失效，请重新登录。"));
    }

    void logoutEndsOnlyTheSignIn()
    {
        const QString token = signIn();
        const QString other = signIn();
        const QString launch =
            post("/launch", {{"model", "gpt-6.3-astra"}}, token).json().value("token").toString();
        QCOMPARE(post("/logout", {}, token).json(), (QJsonObject{{"ok", true}}));
        QCOMPARE(post("/me", {}, token).status, 401);
        QCOMPARE(post("/logout", {}, token).status, 401);
        QCOMPARE(post("/me", {}, other).status, 200);
        // Codex keeps using the launch token after the app signed out.
        QCOMPARE(
            post("/v1/responses", {{"model", "gpt-6.3-astra"}, {"input", "hi"}}, launch).status,
            200);
    }

    // The control `expire` ends every sign-in of one account, as a token's expiry would.
    void expireEndsTheAccountsSignIns()
    {
        const QString first = signIn();
        const QString second = signIn();
        const QString other = signIn("empty", "empty1234");
        QCOMPARE(relay->control("expire", {{"name", "demo"}}).value("expired").toInt(), 2);
        for (const QString &token : {first, second}) {
            const auto reply = post("/me", {}, token);
            QCOMPARE(reply.status, 401);
            QCOMPARE(reply.message(), QStringLiteral("登录已失效，请重新登录。"));
        }
        QCOMPARE(post("/me", {}, other).status, 200);
        QCOMPARE(relay->control("expire", {{"name", "demo"}}).value("expired").toInt(), 0);
        QCOMPARE(post("/me", {}, signIn()).status, 200);
    }

    void demoRecord()
    {
        const Reply r = post("/me", {}, signIn());
        QCOMPARE(r.status, 200);
        const QJsonObject me = r.json();
        for (const char *member :
             {"id", "name", "displayName", "model", "models", "total", "credit", "ends", "plan",
              "held", "queued", "legacy", "plans", "custom", "rates", "history"})
            QVERIFY2(me.contains(member), member);
        QCOMPARE(me.value("id").toInteger(), 1001);
        QVERIFY(me.value("credit").toInteger() > 0);
        QVERIFY(me.value("total").toInteger() >= me.value("credit").toInteger());
        QVERIFY(me.value("ends").toInteger() > QDateTime::currentSecsSinceEpoch());
        QVERIFY(!me.value("plan").toString().isEmpty());
        QVERIFY(me.value("rates").toObject().value("fx").toDouble() > 0);
        QVERIFY(me.value("custom").toObject().value("max").toInteger() >
                me.value("custom").toObject().value("min").toInteger());

        const QJsonArray models = me.value("models").toArray();
        QVERIFY(models.size() >= 3);
        bool hasDefault = false;
        for (const auto &m : models) {
            const QJsonObject model = m.toObject();
            QVERIFY(!model.value("capabilityModel").toString().isEmpty());
            QVERIFY(!model.value("level").toString().isEmpty());
            for (const char *charge : {"input", "output", "read", "short", "long"})
                QVERIFY(model.value("charges").toObject().value(charge).isDouble());
            QVERIFY(model.value("official").isObject());
            hasDefault |= model.value("model") == me.value("model");
        }
        QVERIFY(hasDefault);
        for (const auto &p : me.value("plans").toArray()) {
            const QJsonObject plan = p.toObject();
            QVERIFY(!plan.value("id").toString().isEmpty());
            QVERIFY(plan.value("points").toInteger() > 0 && plan.value("cents").toInteger() > 0);
        }
        const QJsonArray history = me.value("history").toArray();
        QVERIFY(!history.isEmpty());
        for (const auto &h : history) {
            QVERIFY(!h.toObject().value("kind").toString().isEmpty());
            QVERIFY(h.toObject().value("ts").toInteger() > 0);
        }
    }

    void redeem()
    {
        const QString token = signIn("empty", "empty1234");
        const Reply r = post("/redeem", {{"code", "  LUMORA-PRO-1000 \n"}}, token);
        QCOMPARE(r.status, 200);
        const QJsonObject me = r.json();
        QCOMPARE(me.value("message").toString(), QStringLiteral("兑换成功，1000 积分已到账。"));
        QCOMPARE(me.value("credit").toInteger(), 1000 * 10000);
        QCOMPARE(me.value("total").toInteger(), 1000 * 10000);
        QCOMPARE(me.value("plan").toString(), QStringLiteral("专业版"));
        QVERIFY(me.value("ends").toInteger() > QDateTime::currentSecsSinceEpoch() + 29 * 86400);
        const QJsonObject entry = me.value("history").toArray().first().toObject();
        QCOMPARE(entry.value("delta").toInteger(), 1000 * 10000);
        QCOMPARE(entry.value("kind").toString(), QStringLiteral("兑换码"));
        QCOMPARE(post("/me", {}, token).json().value("credit").toInteger(), 1000 * 10000);
    }

    void redeemRefusals_data()
    {
        QTest::addColumn<QJsonValue>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("used") << QJsonValue("LUMORA-TEST-0001") << 409
                              << QStringLiteral("兑换码已被使用。");
        QTest::newRow("unknown") << QJsonValue("LUMORA-NOPE") << 404
                                 << QStringLiteral("兑换码无效。");
        QTest::newRow("other case")
            << QJsonValue("lumora-test-0002") << 404 << QStringLiteral("兑换码无效。");
        QTest::newRow("blank") << QJsonValue("   ") << 400 << QStringLiteral("请输入兑换码。");
        QTest::newRow("not text") << QJsonValue(42) << 400 << QStringLiteral("请输入兑换码。");
    }

    void redeemRefusals()
    {
        QFETCH(QJsonValue, code);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString token = signIn();
        QCOMPARE(post("/redeem", {{"code", "LUMORA-TEST-0001"}}, token).status, 200);
        const qint64 credit = post("/me", {}, token).json().value("credit").toInteger();

        const Reply r = post("/redeem", {{"code", code}}, token);
        QCOMPARE(r.status, status);
        QCOMPARE(r.message(), message);
        QCOMPARE(post("/me", {}, token).json().value("credit").toInteger(), credit);
    }

    void checkoutPaidThroughPage_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<qint64>("points");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("price");
        QTest::newRow("plan") << QJsonObject{{"plan", "pro"}} << qint64(1000)
                              << QStringLiteral("专业版") << QStringLiteral("¥89.00");
        QTest::newRow("custom") << QJsonObject{{"points", 2345}} << qint64(2345)
                                << QStringLiteral("专业版") << QStringLiteral("¥234.50");
    }

    void checkoutPaidThroughPage()
    {
        QFETCH(QJsonObject, order);
        QFETCH(qint64, points);
        QFETCH(QString, plan);
        QFETCH(QString, price);

        const QString token = signIn();
        const QJsonObject before = post("/me", {}, token).json();
        const Reply checkout = post("/billing/checkout", order, token);
        QCOMPARE(checkout.status, 200);
        const QString id = checkout.json().value("id").toString();
        QVERIFY(!id.isEmpty());
        QCOMPARE(checkout.json().value("url").toString(), relay->base() + "/checkout/" + id);
        QCOMPARE(post("/billing/status", {{"id", id}}, token).json(),
                 (QJsonObject{{"paid", false}}));

        const Reply page = raw("/checkout/" + id, {}, {}, "GET");
        QCOMPARE(page.status, 200);
        QVERIFY(page.headers.value("content-type").startsWith("text/html"));
        QVERIFY(QString::fromUtf8(page.body).contains(price));
        QVERIFY(page.body.contains("action=\"/checkout/" + id.toUtf8() + "/pay\""));

        relay->pay(id);
        const QJsonObject paid = post("/billing/status", {{"id", id}}, token).json();
        QCOMPARE(paid.value("paid").toBool(), true);
        QCOMPARE(paid.value("message").toString(), QStringLiteral("支付成功，积分已到账。"));
        QCOMPARE(paid.value("credit").toInteger(),
                 before.value("credit").toInteger() + points * 10000);
        QCOMPARE(paid.value("total").toInteger(),
                 before.value("total").toInteger() + points * 10000);
        QCOMPARE(paid.value("plan").toString(), plan);
        QVERIFY(paid.value("ends").toInteger() > before.value("ends").toInteger());
        QCOMPARE(paid.value("history").toArray().first().toObject().value("delta").toInteger(),
                 points * 10000);
        QVERIFY(paid.contains("models"));

        // Paying again (a reloaded page) changes nothing.
        QCOMPARE(raw("/checkout/" + id + "/pay", "confirm=1", {}, "POST").status, 200);
        QCOMPARE(post("/me", {}, token).json().value("credit"), paid.value("credit"));
        // Another account cannot see the checkout.
        QCOMPARE(post("/billing/status", {{"id", id}}, signIn("empty", "empty1234")).status, 404);
    }

    void checkoutRefusals_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown plan")
            << QJsonObject{{"plan", "gold"}} << 404 << QStringLiteral("套餐不存在或已下架。");
        QTest::newRow("points as text")
            << QJsonObject{{"points", "500"}} << 400 << QStringLiteral("积分数量须为整数。");
        QTest::newRow("fractional points")
            << QJsonObject{{"points", 150.5}} << 400 << QStringLiteral("积分数量须为整数。");
        QTest::newRow("below the offer") << QJsonObject{{"points", 99}} << 400
                                         << QStringLiteral("自定义积分须在 100 到 100000 之间。");
        QTest::newRow("above the offer") << QJsonObject{{"points", 100001}} << 400
                                         << QStringLiteral("自定义积分须在 100 到 100000 之间。");
        QTest::newRow("nothing chosen")
            << QJsonObject{} << 400 << QStringLiteral("请选择套餐或积分数量。");
    }

    void checkoutRefusals()
    {
        QFETCH(QJsonObject, order);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Reply r = post("/billing/checkout", order, signIn());
        QCOMPARE(r.status, status);
        QCOMPARE(r.message(), message);
    }

    void checkoutClosedOffers()
    {
        relay->patchAccount("demo", {{"plans", QJsonArray{}}, {"custom", QJsonObject{}}});
        const QString token = signIn();
        QCOMPARE(post("/billing/checkout", {{"plan", "pro"}}, token).message(),
                 QStringLiteral("在线充值暂未开放。"));
        QCOMPARE(post("/billing/checkout", {{"points", 500}}, token).message(),
                 QStringLiteral("暂不支持自定义积分。"));
        QCOMPARE(post("/billing/status", {{"id", "cs_unknown"}}, token).status, 404);
        QCOMPARE(raw("/checkout/cs_unknown", {}, {}, "GET").status, 404);
    }

    void launchGrants_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QJsonObject>("members");
        QTest::addColumn<QJsonValue>("model");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        const qint64 past = QDateTime::currentSecsSinceEpoch() - 60;
        for (const char *path : {"/launch", "/probe"}) {
            auto row = [path](const char *name, const char *account, const QJsonObject &members,
                              const QJsonValue &model, int status, const char *message = "") {
                QTest::newRow(QByteArray(path).append(' ').append(name).constData())
                    << path << account << members << model << status << QString::fromUtf8(message);
            };
            row("granted", "demo", {}, "gpt-6.2-sol", 200);
            row("model not offered", "demo", {}, "gpt-4", 403, "当前账户不能使用该模型。");
            row("model missing", "demo", {}, QJsonValue(), 400, "请指定模型。");
            row("no credit", "empty", {}, "gpt-6.3-astra", 402, "积分不足，请先充值。");
            row("credit used up", "demo", {{"credit", 0}}, "gpt-6.3-astra", 402,
                "积分不足，请先充值。");
            row("period over", "demo", {{"ends", past}}, "gpt-6.3-astra", 403,
                "套餐已到期，请续费后再试。");
            row("models taken away", "demo", {{"models", QJsonArray{}}}, "gpt-6.3-astra", 403,
                "当前账户不能使用该模型。");
        }
    }

    void launchGrants()
    {
        QFETCH(QString, path);
        QFETCH(QString, account);
        QFETCH(QJsonObject, members);
        QFETCH(QJsonValue, model);
        QFETCH(int, status);
        QFETCH(QString, message);

        if (!members.isEmpty()) relay->patchAccount(account, members);
        QJsonObject body;
        if (!model.isUndefined() && !model.isNull()) body.insert("model", model);
        const Reply r = post(path, body, signIn(account, account + "1234"));
        QCOMPARE(r.status, status);
        if (status != 200) {
            QCOMPARE(r.message(), message);
            return;
        }
        const QString token = r.json().value("token").toString();
        QVERIFY(token.size() >= 32);
        QCOMPARE(post("/v1/responses", {{"model", model}, {"input", "hi"}}, token).status, 200);
    }

    void responsesStream_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::newRow("line test") << QJsonObject{
            {"model", "gpt-6.3-astra"},
            {"input", QJsonArray{QJsonObject{{"role", "user"}, {"content", "Reply only OK."}}}},
            {"instructions", "Answer briefly."},
            {"store", false},
            {"stream", true}};
        QTest::newRow("codex") << QJsonObject{
            {"model", "gpt-6.3-astra"},
            {"stream", true},
            {"store", false},
            {"input",
             QJsonArray{
                 QJsonObject{{"type", "message"},
                             {"role", "developer"},
                             {"content", QJsonArray{QJsonObject{{"type", "input_text"},
                                                                {"text", "Be terse."}}}}},
                 QJsonObject{{"type", "message"},
                             {"role", "user"},
                             {"content", QJsonArray{QJsonObject{{"type", "input_text"},
                                                                {"text", "Reply only OK."}}}}}}}};
    }

    void responsesStream()
    {
        QFETCH(QJsonObject, request);
        const QString token = launchToken();
        const Reply r = post("/v1/responses", request, token);
        QCOMPARE(r.status, 200);
        QVERIFY(r.headers.value("content-type").startsWith("text/event-stream"));

        const QList<QByteArray> data = dataLines(r.body);
        QStringList types;
        for (const QByteArray &d : data)
            types << typeOf(d);
        QCOMPARE(types, (QStringList{"response.created", "response.output_item.added",
                                     "response.output_text.delta", "response.output_item.done",
                                     "response.completed", ""}));
        QCOMPARE(data.last(), QByteArray("[DONE]"));
        QCOMPARE(QJsonDocument::fromJson(data[2]).object().value("delta").toString(), "OK");
        const QJsonObject item = QJsonDocument::fromJson(data[3]).object().value("item").toObject();
        QCOMPARE(item.value("type").toString(), "message");
        const QJsonObject part = item.value("content").toArray().first().toObject();
        QCOMPARE(part.value("type").toString(), "output_text");
        QCOMPARE(part.value("text").toString(), "OK");
        const QJsonObject done =
            QJsonDocument::fromJson(data[4]).object().value("response").toObject();
        QCOMPARE(done.value("status").toString(), "completed");
        QVERIFY(!done.value("id").toString().isEmpty());

        const QJsonArray log = relay->log();
        const QJsonObject last = log.last().toObject();
        QCOMPARE(last.value("path").toString(), "/v1/responses");
        QCOMPARE(last.value("launchToken").toString(), token);
        QCOMPARE(last.value("headers").toObject().value("authorization").toString(),
                 "Bearer " + token);
        QCOMPARE(QJsonDocument::fromJson(last.value("body").toString().toUtf8()).object(), request);
    }

    void responsesNeedLaunchToken_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("none") << "";
        QTest::newRow("made up") << "lt_0123456789abcdef";
        QTest::newRow("sign-in token") << "signin";
        QTest::newRow("token of a reset relay") << "reset";
    }

    void responsesNeedLaunchToken()
    {
        QFETCH(QString, which);
        QString bearer = which;
        if (which == "signin") bearer = signIn();
        if (which == "reset") {
            bearer = launchToken();
            relay->control("reset");
        }
        const Reply r =
            post("/v1/responses", {{"model", "gpt-6.3-astra"}, {"input", "hi"}}, bearer);
        QCOMPARE(r.status, 401);
        QCOMPARE(r.message(), QStringLiteral("启动授权无效，请重新启动。"));
    }

    void responsesRefusals()
    {
        const QString token = launchToken();
        QCOMPARE(post("/v1/responses", {{"input", "hi"}}, token).status, 400);
        QCOMPARE(post("/v1/responses", {{"model", "gpt-6.3-astra"}}, token).status, 400);
        QCOMPARE(post("/v1/responses", {{"model", "gpt-4"}, {"input", "hi"}}, token).status, 403);
        relay->patchAccount("demo", {{"credit", 0}});
        const Reply broke =
            post("/v1/responses", {{"model", "gpt-6.3-astra"}, {"input", "hi"}}, token);
        QCOMPARE(broke.status, 402);
        QCOMPARE(broke.message(), QStringLiteral("积分不足，请先充值。"));
    }

    void faultReplies_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("status and body")
            << QJsonObject{{"status", 503}, {"body", "{\"error\":{\"message\":\"维护中\"}}"}} << 503
            << QByteArray("{\"error\":{\"message\":\"维护中\"}}");
        QTest::newRow("plain text body")
            << QJsonObject{{"status", 500}, {"body", "oops"}} << 500 << QByteArray("oops");
        QTest::newRow("body alone is a 200")
            << QJsonObject{{"body", "[1,2]"}} << 200 << QByteArray("[1,2]");
        QTest::newRow("status alone")
            << QJsonObject{{"status", 502}} << 502
            << QByteArray("{\"error\":{\"message\":\"服务暂时不可用（模拟故障）。\"}}");
    }

    void faultReplies()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const QString token = signIn();
        relay->fault("/me", fault);
        const Reply r = post("/me", {}, token);
        QCOMPARE(r.status, status);
        QCOMPARE(r.body, body);
        // Only that path is affected, and clearing restores it.
        QCOMPARE(post("/logout", {}, signIn()).status, 200);
        relay->clearFaults();
        QCOMPARE(post("/me", {}, token).status, 200);
    }

    void faultOmitAndTimes()
    {
        const QString token = signIn();
        relay->fault("/me", {{"omit", QJsonArray{"models", "credit"}}, {"times", 2}});
        for (int i = 0; i < 2; ++i) {
            const Reply r = post("/me", {}, token);
            QCOMPARE(r.status, 200);
            QVERIFY(!r.json().contains("models"));
            QVERIFY(!r.json().contains("credit"));
            QVERIFY(r.json().contains("total"));
        }
        QVERIFY(post("/me", {}, token).json().contains("models"));

        // A new fault on the same path replaces the old one.
        relay->fault("/me", {{"status", 500}});
        relay->fault("/me", {{"status", 418}});
        QCOMPARE(post("/me", {}, token).status, 418);
    }

    void faultRedirect()
    {
        relay->fault("/login", {{"redirect", "http://127.0.0.1:1/elsewhere"}});
        const Reply r = post("/login", {{"name", "demo"}, {"password", "demo1234"}});
        QCOMPARE(r.status, 302);
        QCOMPARE(r.headers.value("location"), QByteArray("http://127.0.0.1:1/elsewhere"));
        QVERIFY(!r.json().contains("token"));
    }

    void faultDrop_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("json reply") << "/me";
        QTest::newRow("event stream") << "/v1/responses";
    }

    void faultDrop()
    {
        QFETCH(QString, path);
        const QString launch = launchToken();
        const QString token = signIn();
        relay->fault(path, {{"drop", true}, {"times", 1}});
        const QJsonObject body{{"model", "gpt-6.3-astra"}, {"input", "hi"}};
        const Reply cut = post(path, body, path == "/me" ? token : launch);
        QVERIFY2(cut.error != QNetworkReply::NoError, cut.body.constData());
        QVERIFY(!cut.body.contains("response.completed"));
        QCOMPARE(post(path, body, path == "/me" ? token : launch).status, 200);
    }

    // The endpoint runs, but not a byte of its reply leaves; the connection ends as the row says.
    void faultHangup_data()
    {
        QTest::addColumn<QString>("hangup");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("close") << "close" << QByteArray();
        QTest::newRow("reset") << "reset" << QByteArray();
        QTest::newRow("garbage") << "garbage" << QByteArray("SSH-2.0-devrelay not HTTP\r\n\r\n");
    }

    void faultHangup()
    {
        QFETCH(QString, hangup);
        QFETCH(QByteArray, answer);
        const QString token = signIn();
        relay->fault("/redeem", {{"hangup", hangup}, {"times", 1}});
        const QByteArray body = R"({"code":"LUMORA-TRY-100"})";
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, relay->port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("POST /redeem HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token.toUtf8() +
                     "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray got;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            got += socket.readAll();
        got += socket.readAll();
        QCOMPARE(got, answer);
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(relay->count("/redeem"), 1);
        // The code was used all the same.
        const Reply again = post("/redeem", {{"code", "LUMORA-TRY-100"}}, token);
        QCOMPARE(again.status, 409);
        QCOMPARE(again.message(), QStringLiteral("兑换码已被使用。"));
    }

    // The log numbers the connections, so that a client's reuse of one shows.
    void logNamesConnections()
    {
        const QByteArray me = "POST /me HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}";
        wire(me + "POST /me HTTP/1.1\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
        wire("POST /me HTTP/1.1\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
        const QList<QJsonObject> seen = relay->requests("/me");
        QCOMPARE(seen.size(), 3);
        QVERIFY(seen[0].value("connection").toInteger() > 0);
        QCOMPARE(seen[1].value("connection"), seen[0].value("connection"));
        QVERIFY(seen[2].value("connection").toInteger() > seen[1].value("connection").toInteger());
    }

    void faultDelayHoldsOnlyThatRequest()
    {
        const QString token = signIn();
        relay->fault("/me", {{"delay", 1500}, {"times", 1}});
        QNetworkReply *slow = start("/me", "{}", token);
        // The relay keeps serving others while the delayed reply waits.
        QCOMPARE(post("/logout", {}, signIn()).status, 200);
        QVERIFY(!slow->isFinished());
        const Reply r = finish(slow);
        QCOMPARE(r.status, 200);
        QVERIFY(r.json().contains("models"));
    }

    // A client that gives up on a delayed answer is marked in the log; one that waits is not.
    void faultDelayMarksAbandoned()
    {
        const QString token = signIn();
        relay->fault("/me", {{"delay", 1500}});
        QNetworkReply *given = start("/me", "{}", token);
        QTRY_COMPARE(relay->count("/me"), 1);
        given->abort();
        given->deleteLater();
        QTRY_VERIFY(relay->requests("/me").constFirst().value("abandoned").toBool());

        QCOMPARE(finish(start("/me", "{}", token)).status, 200);
        const QList<QJsonObject> seen = relay->requests("/me");
        QCOMPARE(seen.size(), 2);
        QVERIFY(!seen.constLast().contains("abandoned"));
    }

    void controlKey()
    {
        auto control = [this](const QByteArray &key) {
            QByteArray request = "POST /_control/log HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n"
                                 "Connection: close\r\n";
            if (!key.isNull()) request += "X-Control-Key: " + key + "\r\n";
            return wire(request + "\r\n{}");
        };
        QVERIFY(control(QByteArray()).startsWith("HTTP/1.1 403"));
        QVERIFY(control("wrong").startsWith("HTTP/1.1 403"));
        QVERIFY(control("").startsWith("HTTP/1.1 403"));
        relay->control("log"); // the fixture's own key works
    }

    // Everything a test can change comes back as a relay just started has it: the test binaries
    // keep one relay and reset it before each test.
    void resetReturnsToSeed()
    {
        const QString token = signIn();
        const QJsonObject seeded = post("/me", {}, token).json();
        const Reply registered = post("/register", {{"name", "tmpuser"}, {"password", "secret99"}});
        QCOMPARE(registered.status, 200);
        QCOMPARE(post("/redeem", {{"code", "LUMORA-TRY-100"}}, token).status, 200);
        const QString checkout =
            post("/billing/checkout", {{"plan", "pro"}}, token).json().value("id").toString();
        QVERIFY(!checkout.isEmpty());
        relay->pay(checkout);
        relay->patchAccount(
            "demo",
            {{"credit", 1}, {"plan", "试用"}, {"models", QJsonArray()}, {"password", "changed99"}});
        relay->fault("/me", {{"status", 500}});
        relay->control("reset");

        QVERIFY(relay->log().isEmpty());
        QCOMPARE(post("/me", {}, token).status, 401);
        QVERIFY(signIn("demo", "changed99").isEmpty());
        const QString again = signIn();
        const Reply me = post("/me", {}, again);
        QCOMPARE(me.status, 200);
        // The period's end and the history's times count from the moment of the reset.
        QJsonObject now = me.json(), then = seeded;
        for (const char *clock : {"ends", "history"}) {
            now.remove(clock);
            then.remove(clock);
        }
        QCOMPARE(now, then);
        QCOMPARE(me.json().value("history").toArray().size(),
                 seeded.value("history").toArray().size());
        QCOMPARE(post("/billing/status", {{"id", checkout}}, again).status, 404);
        QCOMPARE(raw("/checkout/" + checkout, {}, {}, "GET").status, 404);
        QCOMPARE(post("/redeem", {{"code", "LUMORA-TRY-100"}}, again).status, 200);
        QVERIFY(signIn("tmpuser", "secret99").isEmpty());
        // Account ids are handed out from the seed's again.
        QCOMPARE(post("/register", {{"name", "tmpuser"}, {"password", "secret99"}})
                     .json()
                     .value("id")
                     .toInteger(),
                 registered.json().value("id").toInteger());
    }

    // The fixture deletes the launch tokens stored for the seeded accounts on its relay, and no
    // other: a relay of its own per test used to give each test new profile ids.
    void fixtureForgetsLaunchTokens()
    {
        const QStringList profiles{Launcher::profile(relay->base(), 1001),
                                   Launcher::profile(relay->base(), 1002)};
        const QString elsewhere = Launcher::profile(Relay::closedBase(), 1001);
        for (const QString &profile : profiles + QStringList{elsewhere})
            QVERIFY(Store::save(profile.toStdString(), "lt_left_by_an_earlier_test"));
        relay->forgetLaunchTokens();
        for (const QString &profile : profiles)
            QVERIFY(!Store::lookup(profile.toStdString()).has_value());
        QCOMPARE(Store::lookup(elsewhere.toStdString()), std::string("lt_left_by_an_earlier_test"));
        QVERIFY(Store::erase(elsewhere.toStdString()));
    }

    void patchAccountMembers()
    {
        relay->patchAccount("demo", {{"credit", 42}, {"plan", "试用"}, {"models", QJsonValue()}});
        const QJsonObject me = post("/me", {}, signIn()).json();
        QCOMPARE(me.value("credit").toInteger(), 42);
        QCOMPARE(me.value("plan").toString(), QStringLiteral("试用"));
        QVERIFY(me.contains("models") && me.value("models").isNull());
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("malformed json")
            << "/login" << QByteArray("POST") << QByteArray("{\"name\":") << 400
            << QStringLiteral("请求不是有效的 JSON。");
        QTest::newRow("array body") << "/login" << QByteArray("POST") << QByteArray("[]") << 400
                                    << QStringLiteral("请求体必须是 JSON 对象。");
        QTest::newRow("text body") << "/register" << QByteArray("POST") << QByteArray("\"hi\"")
                                   << 400 << QStringLiteral("请求体必须是 JSON 对象。");
        QTest::newRow("unknown path") << "/billing/refund" << QByteArray("POST") << QByteArray("{}")
                                      << 404 << QStringLiteral("接口不存在。");
        QTest::newRow("wrong method") << "/me" << QByteArray("GET") << QByteArray() << 405
                                      << QStringLiteral("请求方法不被允许。");
        QTest::newRow("oversized body")
            << "/login" << QByteArray("POST")
            << QByteArray("{\"name\":\"") + QByteArray(1024 * 1024, 'a') + QByteArray("\"}") << 413
            << QStringLiteral("请求体过大（上限 1 MiB）。");
    }

    void badInput()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, verb);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Reply r = raw(path, body, {}, verb);
        QCOMPARE(r.status, status);
        QCOMPARE(r.message(), message);
        stillServing();
    }

    void rawWire_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("garbage") << QByteArray("\x01\x02 hello\r\n\r\n", 12)
                                 << QByteArray("HTTP/1.1 400");
        QTest::newRow("bad header") << QByteArray("POST /me HTTP/1.1\r\nno colon here\r\n\r\n")
                                    << QByteArray("HTTP/1.1 400");
        QTest::newRow("bad length") << QByteArray("POST /me HTTP/1.1\r\nContent-Length: -5\r\n\r\n")
                                    << QByteArray("HTTP/1.1 400");
        QTest::newRow("huge head") << QByteArray("GET / HTTP/1.1\r\nX: ") + QByteArray(70000, 'x')
                                   << QByteArray("HTTP/1.1 431");
        QTest::newRow("chunked body")
            << QByteArray("POST /login HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: "
                          "close\r\n\r\n5\r\n{\"nam\r\n19\r\ne\":\"demo\",\"password\":\"x\"}"
                          "\r\n0\r\n\r\n")
            << QByteArray("HTTP/1.1 401");
        QTest::newRow("keep-alive pipelining")
            << QByteArray("POST /nope HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"
                          "POST /me HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            << QByteArray("HTTP/1.1 404");
    }

    void rawWire()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, answer);
        const QByteArray got = wire(bytes);
        QVERIFY2(got.startsWith(answer), got.left(200).constData());
        if (QByteArray(QTest::currentDataTag()) == "keep-alive pipelining")
            QVERIFY(got.contains("HTTP/1.1 401"));
        wire("POST /login HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"na", true); // hang up early
        stillServing();
    }

    // What a person sees on starting it by hand, and that the control interface is then off.
    void standalone()
    {
        QProcess process;
        QStringList args{"--port", "0"};
        if (!qEnvironmentVariable("LUMORA_SOURCE").isEmpty())
            args << "--seed" << qEnvironmentVariable("LUMORA_SOURCE") + "/devrelay/seed.json";
        process.start(qEnvironmentVariable("LUMORA_DEVRELAY"), args);
        QVERIFY(process.waitForStarted());
        QByteArray out;
        while (!out.contains("Ctrl+C") && process.waitForReadyRead(10000))
            out += process.readAllStandardOutput();
        const QList<QByteArray> lines = out.split('\n');
        bool ok = false;
        const uint port = lines.value(0).toUInt(&ok);
        QVERIFY(ok && port > 0);
        const QString text = QString::fromUtf8(out);
        QVERIFY(text.contains(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        QVERIFY(text.contains("demo / demo1234"));
        QVERIFY(text.contains("LUMORA-TRY-100"));

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        QVERIFY(socket.waitForConnected(5000));
        socket.write("POST /_control/log HTTP/1.1\r\nX-Control-Key: \r\nContent-Length: 2\r\n"
                     "Connection: close\r\n\r\n{}");
        QByteArray got;
        while (socket.waitForReadyRead(5000))
            got += socket.readAll();
        QVERIFY2(got.startsWith("HTTP/1.1 404"), got.constData());
        process.kill();
        process.waitForFinished();
    }

    // Started with a port file (as scripts/run.sh starts it), the port goes there and the
    // output is for a person alone, in the README's order: where it listens, the accounts, the
    // codes, what to do next, how to stop, where messages and data go.
    void portFileAndBanner()
    {
        QTemporaryDir dir;
        const QString portFile = dir.filePath(QStringLiteral("port"));
        QProcess process;
        QStringList args{"--port", "0", "--port-file", portFile};
        if (!qEnvironmentVariable("LUMORA_SOURCE").isEmpty())
            args << "--seed" << qEnvironmentVariable("LUMORA_SOURCE") + "/devrelay/seed.json";
        process.start(qEnvironmentVariable("LUMORA_DEVRELAY"), args);
        QVERIFY(process.waitForStarted());
        QByteArray out;
        while (!out.contains("控制接口") && process.waitForReadyRead(10000))
            out += process.readAllStandardOutput();
        QFile file(portFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bool ok = false;
        const uint port = file.readAll().trimmed().toUInt(&ok);
        QVERIFY(ok && port > 0);
        const QString text = QString::fromUtf8(out);
        QVERIFY2(
            text.startsWith(
                QStringLiteral("Lumora 开发用中转服务已启动：http://127.0.0.1:%1\n").arg(port)),
            out.constData());
        qsizetype at = 0;
        for (const char *part :
             {"演示账户", "demo / demo1234", "empty / empty1234", "兑换码", "LUMORA-TRY-100",
              "接下来", "停止", "Ctrl+C", "消息", "不写日志文件"}) {
            const qsizetype found = text.indexOf(QString::fromUtf8(part), at);
            QVERIFY2(found >= 0, part);
            at = found;
        }
        process.kill();
        process.waitForFinished();
    }

    void portInUse()
    {
        QProcess process;
        process.start(qEnvironmentVariable("LUMORA_DEVRELAY"),
                      {"--port", QString::number(relay->port())});
        QVERIFY(process.waitForFinished(10000));
        QVERIFY(process.exitCode() != 0);
        QVERIFY(process.readAllStandardOutput().isEmpty());
        QVERIFY(!process.readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDevrelay)
#include "test_devrelay.moc"
