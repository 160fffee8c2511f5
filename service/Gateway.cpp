// The relay client: the base-URL rule, JSON requests to the relay, and the streamed line test on
// the Responses endpoint. Replies belong to the Gateway and are deleted as soon as they are read.
#include "Gateway.h"

#include "API.h"
#include "Issue.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Keeps no cookie from any reply, so nothing is ever sent back.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    bool insertCookie(const QNetworkCookie &) override { return false; }
    bool updateCookie(const QNetworkCookie &) override { return false; }
};

struct Later
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using Reply = std::unique_ptr<QNetworkReply, Later>;

QNetworkRequest request(const QUrl &url, std::chrono::milliseconds timeout)
{
    QNetworkRequest r(url);
    r.setTransferTimeout(int(timeout.count()));
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return r;
}

// The HTTP status of the reply, or nothing when no HTTP reply head arrived.
std::optional<int> status(const QNetworkReply *reply)
{
    const QVariant v = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!v.isValid()) return std::nullopt;
    return v.toInt();
}

// QNetworkReply reports an error code for every failing HTTP status as well. Those codes only
// restate the status; anything else (no connection, time-out, a broken body) is a transport
// failure, even after a reply head has arrived.
bool transportFailed(const QNetworkReply *reply)
{
    const QNetworkReply::NetworkError e = reply->error();
    if (e == QNetworkReply::NoError) return false;
    if (!status(reply)) return true;
    const int c = e;
    const bool restatesStatus = (c >= 201 && c <= 299) || (c >= 401 && c <= 499) ||
                                e == QNetworkReply::ProtocolInvalidOperationError ||
                                e == QNetworkReply::ProxyAuthenticationRequiredError;
    return !restatesStatus;
}

TransportError transportError(const QNetworkReply *reply)
{
    return TransportError{reply->error(), reply->errorString()};
}

// The authority of "scheme://authority..." as written, or a null text when there is no "//".
QStringView authorityOf(QStringView text, qsizetype schemeEnd)
{
    const QStringView rest = text.mid(schemeEnd + 1);
    if (!rest.startsWith(u"//")) return {};
    QStringView authority = rest.mid(2);
    for (qsizetype i = 0; i < authority.size(); ++i) {
        const QChar c = authority[i];
        if (c == u'/' || c == u'?' || c == u'#') return authority.left(i);
    }
    return authority;
}

// Aborts `reply` when `scope` ends. The abort waits for the next turn of the event loop, so that
// the flow awaiting the reply never resumes inside the destructor that ended its scope.
void tie(QNetworkReply *reply, QObject *scope)
{
    if (scope)
        QObject::connect(scope, &QObject::destroyed, reply, &QNetworkReply::abort,
                         Qt::QueuedConnection);
}

// Drops what has arrived; the reply is being stopped and nothing more of it is read.
void discard(QNetworkReply *reply)
{
    if (reply->isOpen() && reply->bytesAvailable() > 0) reply->skip(reply->bytesAvailable());
}

// Stops a finished line-test reply on the next turn of the event loop, not inside its own signal.
void stopLater(QNetworkReply *reply)
{
    QTimer::singleShot(0, reply, [reply] { reply->abort(); });
}

} // namespace

QString Gateway::refusal(const QString &base)
{
    if (base.isEmpty()) return QStringLiteral("未设置中继服务地址。");
    // QUrl normalises what it parses (scheme case, IPv4 forms such as 127.1, an empty user part),
    // so the rule is checked on the text as written and QUrl only decides whether it parses.
    const QUrl url(base, QUrl::StrictMode);
    const qsizetype colon = base.indexOf(u':');
    if (!url.isValid() || colon <= 0) return QStringLiteral("中继服务地址无法解析为网址。");
    const QStringView scheme = QStringView(base).left(colon);
    if (scheme != u"https" && scheme != u"http")
        return QStringLiteral(
            "中继服务地址必须以 https:// 开头（本机服务可用 http://127.0.0.1）。");
    const QStringView authority = authorityOf(base, colon);
    if (authority.isNull() || url.host().isEmpty())
        return QStringLiteral("中继服务地址缺少主机名。");
    if (authority.contains(u'@')) return QStringLiteral("中继服务地址不能包含用户名或密码。");
    QStringView host = authority;
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        host = host.left(close + 1);
    } else if (const qsizetype portColon = host.indexOf(u':'); portColon >= 0) {
        host = host.left(portColon);
    }
    if (scheme == u"http" && host != u"127.0.0.1")
        return QStringLiteral("使用 http 时，中继服务地址的主机只能是 127.0.0.1。");
    const QStringView after = QStringView(base).mid(colon + 3 + authority.size());
    if (after.contains(u'?')) return QStringLiteral("中继服务地址不能包含查询部分（“?”）。");
    if (after.contains(u'#')) return QStringLiteral("中继服务地址不能包含片段（“#”）。");
    if (!after.isEmpty()) return QStringLiteral("中继服务地址不能包含路径，末尾也不能有“/”。");
    return {};
}

static QString accepted(const QString &base)
{
    if (const QString why = Gateway::refusal(base); !why.isEmpty()) throw Issue{why};
    return base;
}

Gateway::Gateway(const QString &base, QObject *parent)
    : QObject(parent), origin(accepted(base)), http(new QNetworkAccessManager(this))
{
    http->setCookieJar(new NoCookies(http));
    http->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QCoro::Task<Json> Gateway::send(QString path, Json body, QObject *scope)
{
    QNetworkRequest r = request(QUrl(origin + path), sendTimeout);
    if (!access.isEmpty())
        r.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + access.toUtf8());
    const QByteArray bytes = QJsonDocument(body.object()).toJson(QJsonDocument::Compact);

    Reply reply(http->post(r, bytes));
    reply->setParent(this);
    tie(reply.get(), scope);
    co_await reply.get();

    if (transportFailed(reply.get())) throw transportError(reply.get());
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parse);
    if (parse.error != QJsonParseError::NoError) throw DecodeError{parse.errorString()};
    if (!document.isObject()) throw Issue{QStringLiteral("服务响应格式异常")};
    const Json answer(document.object());
    if (status(reply.get()) == 200) co_return answer;
    throw Issue{answer.obj(QStringLiteral("error")).s(QStringLiteral("message"))};
}

bool Gateway::completes(QByteArrayView line)
{
    if (!line.startsWith("data:")) return false;
    const QJsonDocument document = QJsonDocument::fromJson(line.sliced(5).toByteArray());
    return document.isObject() &&
           Json(document.object()).s(QStringLiteral("type")) == u"response.completed";
}

QCoro::Task<> Gateway::probe(QString model, QString key, QObject *scope)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")},
                              {QStringLiteral("content"), QStringLiteral("Reply only OK.")}};
    const QJsonObject body{{QStringLiteral("model"), model},
                           {QStringLiteral("input"), QJsonArray{message}},
                           {QStringLiteral("instructions"), QStringLiteral("Answer briefly.")},
                           {QStringLiteral("store"), false},
                           {QStringLiteral("stream"), true}};
    QNetworkRequest r = request(QUrl(origin + API::responses), probeTimeout);
    r.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + key.toUtf8());

    Reply reply(http->post(r, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    reply->setParent(this);
    tie(reply.get(), scope);

    // What the body has told so far. A 200 stream keeps only its unfinished last line; any other
    // reply keeps the first bytes of its body for the error message.
    struct Progress
    {
        QByteArray kept;
        bool completed = false; // a completed event was seen
        bool capped = false;    // the error body reached its limit
    };
    constexpr qsizetype errorLimit = 4097;
    auto progress = std::make_shared<Progress>();
    QNetworkReply *raw = reply.get();
    const auto take = [raw, progress] {
        if (progress->completed || progress->capped) {
            discard(raw);
            return;
        }
        if (status(raw) == 200) {
            // `kept` holds no line end yet, so only the new bytes need scanning.
            QByteArray &kept = progress->kept;
            const qsizetype seen = kept.size();
            kept += raw->readAll();
            qsizetype start = 0;
            for (qsizetype i = seen; i < kept.size(); ++i) {
                // CR, LF and CRLF all end a line; the empty line between CR and LF is skipped
                // like any other blank line.
                if (kept[i] != '\n' && kept[i] != '\r') continue;
                const bool done = completes(QByteArrayView(kept).sliced(start, i - start));
                start = i + 1;
                if (done) {
                    progress->completed = true;
                    kept.clear();
                    stopLater(raw);
                    return;
                }
            }
            kept.remove(0, start);
        } else {
            progress->kept += raw->read(errorLimit - progress->kept.size());
            if (progress->kept.size() == errorLimit &&
                (raw->bytesAvailable() || !raw->isFinished())) {
                progress->capped = true;
                discard(raw);
                stopLater(raw);
            }
        }
    };
    connect(raw, &QNetworkReply::readyRead, raw, take);
    co_await raw;
    take(); // whatever arrived together with the end

    if (progress->completed) co_return;
    const std::optional<int> code = status(raw);
    if (code == 200) {
        if (raw->error() != QNetworkReply::NoError) throw transportError(raw);
        // The last line counts even without a line end.
        if (completes(progress->kept)) co_return;
        throw Issue{QStringLiteral("未收到完整的 Responses 流，请更换模型。")};
    }
    if (!progress->capped && transportFailed(raw)) throw transportError(raw);
    const QJsonDocument document = QJsonDocument::fromJson(progress->kept);
    if (document.isObject())
        throw Issue{
            Json(document.object()).obj(QStringLiteral("error")).s(QStringLiteral("message"))};
    throw Issue{QStringLiteral("线路测试失败（HTTP %1），请检查模型、余额和 Responses 支持。")
                    .arg(code.value_or(0))};
}
