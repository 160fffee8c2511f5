// Endpoint routing, fault switches, request log, checkout pages and the Responses stream.
#include "devrelay/Router.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

constexpr qsizetype logKept = 1000;
const QString answerText = QStringLiteral("OK");

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject parse(const Http::Request &r)
{
    const QByteArray encoding = r.header("content-encoding").toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        throw Refusal{415, QStringLiteral("不支持压缩的请求体。")};
    if (r.body.trimmed().isEmpty()) return {};
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
    if (err.error != QJsonParseError::NoError) {
        // A lone text or number is valid JSON too, just not an object.
        const bool scalar = QJsonDocument::fromJson("[" + r.body + "]").array().size() == 1;
        throw Refusal{400, scalar ? QStringLiteral("请求体必须是 JSON 对象。")
                                  : QStringLiteral("请求不是有效的 JSON。")};
    }
    if (!doc.isObject()) throw Refusal{400, QStringLiteral("请求体必须是 JSON 对象。")};
    return doc.object();
}

QString bearer(const Http::Request &r)
{
    const QByteArray h = r.header("authorization");
    if (h.size() < 7 || h.left(7).toLower() != "bearer ") return {};
    return QString::fromUtf8(h.mid(7).trimmed());
}

QString escape(const QString &text)
{
    return text.toHtmlEscaped();
}

QString yuan(qint64 cents)
{
    return QStringLiteral("¥%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

Http::Reply html(int status, const QString &title, const QString &inner)
{
    Http::Reply r;
    r.status = status;
    r.type = "text/html; charset=utf-8";
    r.body = QStringLiteral("<!doctype html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                            "<title>%1</title><style>body{font-family:sans-serif;max-width:32em;"
                            "margin:3em auto;color:#222}button{font-size:1.1em;padding:.5em 2em}"
                            "</style></head><body><h1>%1</h1>\n%2\n</body></html>\n")
                 .arg(escape(title), inner)
                 .toUtf8();
    return r;
}

// Text the request asked about, from either shape of input: the line test's
// {"role","content": text} or Codex's message items with a list of {"type":"input_text"}.
qsizetype inputSize(const QJsonValue &input)
{
    if (input.isString()) return input.toString().size();
    qsizetype size = 0;
    for (const auto &item : input.toArray()) {
        const QJsonValue content = item.toObject().value("content");
        if (content.isString()) size += content.toString().size();
        for (const auto &part : content.toArray())
            size += part.toObject().value("text").toString().size();
    }
    return size;
}

QByteArray sse(const QJsonObject &data)
{
    return "event: " + data.value("type").toString().toUtf8() + "\ndata: " + compact(data) + "\n\n";
}

// The ways the `hangup` fault leaves a request unanswered.
const QHash<QString, Http::Connection::Hangup> hangups = {
    {QStringLiteral("close"), Http::Connection::Hangup::Close},
    {QStringLiteral("reset"), Http::Connection::Hangup::Reset},
    {QStringLiteral("garbage"), Http::Connection::Hangup::Garbage},
};

const QSet<QByteArray> apiPaths = {"/login",  "/register",         "/logout",
                                   "/me",     "/billing/checkout", "/billing/status",
                                   "/redeem", "/launch",           "/probe"};

} // namespace

Router::Router(Ledger &ledger, QString controlKey, QObject *parent)
    : QObject(parent), ledger(ledger), key(std::move(controlKey))
{
}

void Router::handle(Http::Connection *c, const Http::Request &request)
{
    if (request.path.startsWith("/_control/")) {
        c->send(control(request));
        return;
    }
    const qint64 serial = remember(request);
    QJsonObject fault = faults.value(QString::fromUtf8(request.path));
    if (!fault.isEmpty() && fault.contains("times")) {
        const int left = fault.value("times").toInt() - 1;
        if (left <= 0)
            faults.remove(QString::fromUtf8(request.path));
        else
            faults[QString::fromUtf8(request.path)].insert("times", left);
    }
    const int delay = fault.value("delay").toInt();
    if (delay > 0) {
        // A client that gives up while the answer is held back closes its connection: the log
        // marks the request, so that tests can tell a request stopped from one left running.
        auto gone = std::make_shared<QMetaObject::Connection>(
            connect(c, &QObject::destroyed, this, [this, serial] { abandoned(serial); }));
        QTimer::singleShot(delay, this, [this, conn = QPointer(c), request, fault, gone] {
            disconnect(*gone);
            if (conn) answer(conn, request, fault);
        });
        return;
    }
    answer(c, request, fault);
}

qint64 Router::remember(const Http::Request &request)
{
    QJsonObject headers;
    for (auto it = request.headers.begin(); it != request.headers.end(); ++it)
        headers.insert(QString::fromLatin1(it.key()), QString::fromUtf8(it.value()));
    QJsonObject entry{{"method", QString::fromLatin1(request.method)},
                      {"path", QString::fromUtf8(request.path)},
                      {"headers", headers},
                      {"body", QString::fromUtf8(request.body)},
                      {"connection", qint64(request.connection)}};
    if (request.path == "/v1/responses") entry.insert("launchToken", bearer(request));
    requests.append(entry);
    while (requests.size() > logKept)
        requests.removeFirst();
    return logged++;
}

void Router::abandoned(qint64 serial)
{
    // The entry's place now: the log keeps only the latest entries.
    const qint64 at = serial - (logged - requests.size());
    if (at < 0 || at >= requests.size()) return;
    QJsonObject entry = requests.at(at).toObject();
    entry.insert("abandoned", true);
    requests.replace(at, entry);
}

void Router::answer(Http::Connection *c, const Http::Request &request, const QJsonObject &fault)
{
    if (const QString how = fault.value("hangup").toString(); !how.isEmpty()) {
        // The endpoint runs, so its effect happens; only its answer never leaves.
        route(request);
        c->hangUp(hangups.value(how));
        return;
    }
    Http::Reply reply;
    const QString redirect = fault.value("redirect").toString();
    if (!redirect.isEmpty()) {
        const int status = fault.value("status").toInt();
        reply = Http::error(status >= 300 && status < 400 ? status : 302,
                            QStringLiteral("服务地址已变更。"));
        reply.headers.append(qMakePair(QByteArray("Location"), redirect.toUtf8()));
    } else if (fault.contains("status") || fault.contains("body")) {
        reply.status = fault.value("status").toInt(200);
        if (fault.contains("body")) {
            reply.body = fault.value("body").toString().toUtf8();
            QJsonParseError err;
            QJsonDocument::fromJson(reply.body, &err);
            if (err.error != QJsonParseError::NoError)
                reply.type = request.path == "/v1/responses" && reply.status == 200
                                 ? "text/event-stream; charset=utf-8"
                                 : "text/plain; charset=utf-8";
        } else {
            reply.body = Http::errorBody(QStringLiteral("服务暂时不可用（模拟故障）。"));
        }
    } else {
        reply = route(request);
    }

    const QJsonArray omit = fault.value("omit").toArray();
    if (!omit.isEmpty() && reply.stream.isEmpty()) {
        QJsonDocument doc = QJsonDocument::fromJson(reply.body);
        if (doc.isObject()) {
            QJsonObject o = doc.object();
            for (const auto &name : omit)
                o.remove(name.toString());
            reply.body = compact(o);
        }
    }
    c->send(reply, fault.value("drop").toBool());
}

Http::Reply Router::route(const Http::Request &request)
{
    try {
        if (apiPaths.contains(request.path) || request.path == "/v1/responses") {
            if (request.method != "POST") {
                Http::Reply r = Http::error(405, QStringLiteral("请求方法不被允许。"));
                r.headers.append(qMakePair(QByteArray("Allow"), QByteArray("POST")));
                return r;
            }
            return request.path == "/v1/responses" ? responses(request) : api(request);
        }
        if (request.path.startsWith("/checkout/")) return page(request);
        if (request.path == "/" && request.method == "GET")
            return html(
                200, QStringLiteral("Lumora 开发用中转服务"),
                QStringLiteral("<p>本服务仅供开发和测试使用。接口见 devrelay/README.md。</p>"));
        return Http::error(404, QStringLiteral("接口不存在。"));
    } catch (const Refusal &r) {
        return Http::error(r.status, r.message);
    }
}

Http::Reply Router::api(const Http::Request &request)
{
    const QByteArray &path = request.path;
    Http::Reply ok;
    if (path == "/login" || path == "/register") {
        const QJsonObject body = parse(request);
        ok.body =
            compact(path == "/login" ? ledger.login(body.value("name"), body.value("password"))
                                     : ledger.enroll(body.value("name"), body.value("password")));
        return ok;
    }

    const QString token = bearer(request);
    const QString name = ledger.holder(token);
    const QJsonObject body = parse(request);
    QJsonObject out;
    if (path == "/logout") {
        ledger.logout(token);
        out = QJsonObject{{"ok", true}};
    } else if (path == "/me") {
        out = ledger.record(name);
    } else if (path == "/billing/checkout") {
        out = ledger.checkout(name, body, baseUrl);
    } else if (path == "/billing/status") {
        out = ledger.status(name, body.value("id"));
    } else if (path == "/redeem") {
        out = ledger.redeem(name, body.value("code"));
    } else if (path == "/launch" || path == "/probe") {
        out = ledger.grant(name, body.value("model"), QString::fromLatin1(path.mid(1)));
    }
    ok.body = compact(out);
    return ok;
}

Http::Reply Router::responses(const Http::Request &request)
{
    const auto grant = ledger.launch(bearer(request));
    if (!grant) return Http::error(401, QStringLiteral("启动授权无效，请重新启动。"));
    const QJsonObject body = parse(request);
    const QString model = body.value("model").toString();
    const QJsonValue input = body.value("input");
    if (model.isEmpty()) return Http::error(400, QStringLiteral("请求缺少模型。"));
    if (!input.isArray() && !input.isString())
        return Http::error(400, QStringLiteral("请求缺少输入。"));
    if (!ledger.serves(grant->name, model))
        return Http::error(403, QStringLiteral("当前账户不能使用该模型。"));
    if (ledger.record(grant->name).value("credit").toInteger() <= 0)
        return Http::error(402, QStringLiteral("积分不足，请先充值。"));

    const QString responseId = QStringLiteral("resp_") + Ledger::randomHex(12);
    const QString itemId = QStringLiteral("msg_") + Ledger::randomHex(12);
    const qint64 created = QDateTime::currentSecsSinceEpoch();
    const qint64 inputTokens = qMax<qint64>(1, inputSize(input) / 4);
    const QJsonObject item{{"id", itemId},
                           {"type", "message"},
                           {"status", "completed"},
                           {"role", "assistant"},
                           {"content", QJsonArray{QJsonObject{{"type", "output_text"},
                                                              {"text", answerText},
                                                              {"annotations", QJsonArray{}}}}}};
    auto response = [&](const QString &status, const QJsonArray &output) {
        QJsonObject r{{"id", responseId}, {"object", "response"}, {"created_at", created},
                      {"status", status}, {"model", model},       {"output", output}};
        if (status == "completed")
            r.insert("usage",
                     QJsonObject{{"input_tokens", inputTokens},
                                 {"input_tokens_details", QJsonObject{{"cached_tokens", 0}}},
                                 {"output_tokens", 1},
                                 {"output_tokens_details", QJsonObject{{"reasoning_tokens", 0}}},
                                 {"total_tokens", inputTokens + 1}});
        return r;
    };

    Http::Reply reply;
    if (body.contains("stream") && !body.value("stream").toBool()) {
        reply.body = compact(response("completed", QJsonArray{item}));
        return reply;
    }
    QJsonObject opening = item;
    opening.insert("status", "in_progress");
    opening.insert("content", QJsonArray{});
    reply.type = "text/event-stream; charset=utf-8";
    reply.stream = {
        sse({{"type", "response.created"}, {"response", response("in_progress", {})}}),
        sse({{"type", "response.output_item.added"}, {"output_index", 0}, {"item", opening}}),
        sse({{"type", "response.output_text.delta"},
             {"item_id", itemId},
             {"output_index", 0},
             {"content_index", 0},
             {"delta", answerText}}),
        sse({{"type", "response.output_item.done"}, {"output_index", 0}, {"item", item}}),
        sse({{"type", "response.completed"},
             {"response", response("completed", QJsonArray{item})}}),
        "data: [DONE]\n\n",
    };
    return reply;
}

Http::Reply Router::page(const Http::Request &request)
{
    static const QRegularExpression shape(QStringLiteral("^/checkout/([A-Za-z0-9_]+)(/pay)?$"));
    const auto m = shape.match(QString::fromUtf8(request.path));
    const Ledger::Checkout *c = m.hasMatch() ? ledger.findCheckout(m.captured(1)) : nullptr;
    if (!c)
        return html(404, QStringLiteral("订单不存在"),
                    QStringLiteral("<p>找不到这个支付订单。</p>"));
    const bool paying = !m.captured(2).isEmpty();
    if (paying != (request.method == "POST") || (!paying && request.method != "GET")) {
        Http::Reply r = html(405, QStringLiteral("请求方法不被允许"), QString());
        r.headers.append(qMakePair(QByteArray("Allow"), QByteArray(paying ? "POST" : "GET")));
        return r;
    }
    if (paying) {
        const bool first = ledger.pay(c->id);
        return html(200, first ? QStringLiteral("支付成功") : QStringLiteral("订单已支付"),
                    first ? QStringLiteral("<p>支付成功，积分已到账。现在可以关闭此页面，回到 "
                                           "Lumora。</p>")
                          : QStringLiteral("<p>该订单此前已支付，未重复扣款。</p>"));
    }
    const QString what =
        QStringLiteral("%1（%2 积分%3）")
            .arg(escape(c->planName))
            .arg(c->points)
            .arg(c->days > 0 ? QStringLiteral("，有效期 %1 天").arg(c->days) : QString());
    QString inner = QStringLiteral("<p>账户：%1</p>\n<p>商品：%2</p>\n<p>金额：%3</p>\n")
                        .arg(escape(c->name), what, yuan(c->cents));
    if (c->paid)
        inner += QStringLiteral("<p>该订单已支付。</p>");
    else
        inner += QStringLiteral("<form method=\"post\" action=\"/checkout/%1/pay\">\n"
                                "<input type=\"hidden\" name=\"confirm\" value=\"1\">\n"
                                "<button type=\"submit\">确认支付 %2</button>\n</form>\n"
                                "<p><small>开发用收银台：不会产生真实扣款。</small></p>")
                     .arg(c->id, yuan(c->cents));
    return html(200, QStringLiteral("Lumora 收银台"), inner);
}

Http::Reply Router::control(const Http::Request &request)
{
    if (key.isEmpty()) return Http::error(404, QStringLiteral("接口不存在。"));
    const QByteArray given = request.header("x-control-key");
    const QByteArray wanted = key.toUtf8();
    unsigned char diff = given.size() == wanted.size() ? 0 : 1;
    for (qsizetype i = 0; i < qMin(given.size(), wanted.size()); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ wanted[i]);
    if (diff != 0) return Http::error(403, QStringLiteral("控制密钥错误。"));
    if (request.method != "POST") {
        Http::Reply r = Http::error(405, QStringLiteral("请求方法不被允许。"));
        r.headers.append(qMakePair(QByteArray("Allow"), QByteArray("POST")));
        return r;
    }
    try {
        const QJsonObject body = parse(request);
        const QByteArray what = request.path.mid(10);
        Http::Reply ok;
        QJsonObject out{{"ok", true}};
        if (what == "fault") {
            const QString path = body.value("path").toString();
            if (!path.startsWith('/'))
                throw Refusal{400, QStringLiteral("fault 需要以 / 开头的 path。")};
            QJsonObject fault = body;
            fault.remove("path");
            if (fault.contains("times") && fault.value("times").toInt() <= 0)
                throw Refusal{400, QStringLiteral("times 必须是正整数。")};
            const int status = fault.value("status").toInt(200);
            if (fault.contains("status") && (status < 200 || status > 599))
                throw Refusal{400, QStringLiteral("status 必须在 200 到 599 之间。")};
            const QString redirect = fault.value("redirect").toString();
            if (redirect.contains('\r') || redirect.contains('\n'))
                throw Refusal{400, QStringLiteral("redirect 不能含换行。")};
            if (fault.contains("hangup") && !hangups.contains(fault.value("hangup").toString()))
                throw Refusal{400, QStringLiteral("hangup 只能是 close、reset 或 garbage。")};
            if (fault.isEmpty())
                faults.remove(path);
            else
                faults.insert(path, fault);
        } else if (what == "clear") {
            faults.clear();
        } else if (what == "log") {
            out = QJsonObject{{"requests", requests}};
        } else if (what == "reset") {
            ledger.reset();
            faults.clear();
            requests = {};
        } else if (what == "expire") {
            out.insert("expired", ledger.expire(body.value("name").toString()));
        } else if (what == "account") {
            out = ledger.patch(body.value("name").toString(), body.value("members").toObject());
        } else if (what == "pay") {
            const bool first = ledger.pay(body.value("id").toString());
            out.insert("already", !first);
        } else {
            throw Refusal{404, QStringLiteral("未知的控制命令。")};
        }
        ok.body = compact(out);
        return ok;
    } catch (const Refusal &r) {
        return Http::error(r.status, r.message);
    }
}
