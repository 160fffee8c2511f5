// The relay client: the base-URL rule, JSON requests to the relay, and the streamed line test on
// the Responses endpoint. Replies belong to the Gateway and are deleted as soon as they are read.
// Every request reaches the relay at most once: nothing is sent again, whatever the connection
// does.
#include "service/Gateway.h"

#include "service/API.h"
#include "service/Issue.h"
#include "service/Texts.h"

#include <QCoreApplication>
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

#include <cstring>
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

// A request body that can be read once. When a connection closes before the first byte of the
// reply (a new connection or one kept alive from an earlier reply; closed, reset, or answered with
// bytes that are not HTTP), Qt's HTTP channel sends the request again and rewinds the body for
// it. This body refuses to be rewound, so Qt gives the second attempt up before a byte of it is
// written and ends the reply with ContentReSendError: a redeem or a checkout the relay may
// already have carried out is not asked for twice.
class Once : public QIODevice
{
public:
    Once(QByteArray bytes, QObject *parent) : QIODevice(parent), bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return bytes.size(); }
    bool reset() override { return false; }
    bool seek(qint64 to) override { return to == pos() && QIODevice::seek(to); }

protected:
    qint64 readData(char *out, qint64 most) override
    {
        const qint64 n = qMin(most, bytes.size() - at);
        std::memcpy(out, bytes.constData() + at, size_t(n));
        at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray bytes;
    qint64 at = 0;
};

// Ends a reply that makes no progress for its limit: no byte sent or received. Qt's own transfer
// time-out ends such a reply as a cancellation ("Operation canceled"); this one remembers that the
// limit expired, so that the failure says what happened.
class Patience : public QObject
{
public:
    Patience(QNetworkReply *reply, std::chrono::milliseconds limit) : QObject(reply)
    {
        timer.setSingleShot(true);
        timer.setInterval(limit);
        connect(&timer, &QTimer::timeout, this, [this, reply] {
            expired = true;
            reply->abort();
        });
        const auto progress = [this] { timer.start(); };
        connect(reply, &QNetworkReply::uploadProgress, this, progress);
        connect(reply, &QNetworkReply::metaDataChanged, this, progress);
        connect(reply, &QNetworkReply::downloadProgress, this, progress);
        connect(reply, &QNetworkReply::finished, &timer, &QTimer::stop);
        timer.start();
    }

    bool expired = false;

private:
    QTimer timer;
};

struct Later
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using Reply = std::unique_ptr<QNetworkReply, Later>;

QNetworkRequest request(const QUrl &url)
{
    QNetworkRequest r(url);
    // HTTP/1.1 only: its channel is the one whose second attempt the body above stops, and the one
    // the tests watch on the wire.
    r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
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

// A connection that ended before the reply was whole, in Qt's own words for it.
TransportError closed()
{
    return TransportError{QNetworkReply::RemoteHostClosedError,
                          QCoreApplication::translate("QHttp", "Connection closed")};
}

TransportError transportError(const QNetworkReply *reply, const Patience *patience)
{
    if (patience->expired)
        return TransportError{QNetworkReply::TimeoutError, Texts::Service::timedOut};
    // Only a body that cannot be rewound makes this error: the connection went before the reply,
    // and Qt wanted to send the request again.
    if (reply->error() == QNetworkReply::ContentReSendError) return closed();
    return TransportError{reply->error(), reply->errorString()};
}

// Whether the body ended before the length its head announced. Qt 6.4 sometimes ends such a reply
// as complete when the connection closes, so the count is checked here. A compressed body is
// counted by Qt after decompression, and 204 and 304 replies carry none: neither is checked.
bool cut(const QNetworkReply *reply, qint64 received)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray coding = reply->rawHeader(QByteArrayLiteral("Content-Encoding")).toLower();
    const std::optional<int> code = status(reply);
    return length.isValid() && (coding.isEmpty() || coding == "identity") && code != 204 &&
           code != 304 && received < length.toLongLong();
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
    if (base.isEmpty()) return Texts::Service::baseMissing;
    // QUrl normalises what it parses (scheme case, IPv4 forms such as 127.1, an empty user part),
    // so the rule is checked on the text as written and QUrl only decides whether it parses.
    const QUrl url(base, QUrl::StrictMode);
    const qsizetype colon = base.indexOf(u':');
    if (!url.isValid() || colon <= 0) return Texts::Service::baseUnparsable;
    const QStringView scheme = QStringView(base).left(colon);
    if (scheme != u"https" && scheme != u"http") return Texts::Service::baseScheme;
    const QStringView authority = authorityOf(base, colon);
    if (authority.isNull() || url.host().isEmpty()) return Texts::Service::baseNoHost;
    if (authority.contains(u'@')) return Texts::Service::baseCredentials;
    QStringView host = authority;
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        host = host.left(close + 1);
    } else if (const qsizetype portColon = host.indexOf(u':'); portColon >= 0) {
        host = host.left(portColon);
    }
    if (scheme == u"http" && host != u"127.0.0.1") return Texts::Service::baseHttpHost;
    const QStringView after = QStringView(base).mid(colon + 3 + authority.size());
    if (after.contains(u'?')) return Texts::Service::baseQuery;
    if (after.contains(u'#')) return Texts::Service::baseFragment;
    if (!after.isEmpty()) return Texts::Service::basePath;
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

QNetworkReply *Gateway::post(const QNetworkRequest &request, const QByteArray &body)
{
    auto *once = new Once(body, nullptr);
    QNetworkReply *reply = http->post(request, once);
    once->setParent(reply);
    reply->setParent(this);
    return reply;
}

QCoro::Task<Json> Gateway::send(QString path, Json body, QObject *scope)
{
    QNetworkRequest r = request(QUrl(origin + path));
    if (!access.isEmpty())
        r.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + access.toUtf8());
    const QByteArray bytes = QJsonDocument(body.object()).toJson(QJsonDocument::Compact);

    Reply reply(post(r, bytes));
    tie(reply.get(), scope);
    const auto *patience = new Patience(reply.get(), sendTimeout);
    co_await reply.get();

    if (patience->expired || transportFailed(reply.get()))
        throw transportError(reply.get(), patience);
    const QByteArray answer = reply->readAll();
    if (cut(reply.get(), answer.size())) throw closed();
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &parse);
    if (parse.error != QJsonParseError::NoError) throw DecodeError{parse.errorString()};
    if (!document.isObject()) throw Issue{Texts::Service::malformed};
    const Json object(document.object());
    if (status(reply.get()) == 200) co_return object;
    throw Issue{object.obj(QStringLiteral("error")).s(QStringLiteral("message")),
                status(reply.get()).value_or(0)};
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
    QNetworkRequest r = request(QUrl(origin + API::responses));
    r.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + key.toUtf8());

    Reply reply(post(r, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    tie(reply.get(), scope);
    const auto *patience = new Patience(reply.get(), probeTimeout);

    // What the body has told so far. A 200 stream keeps only its unfinished last line; any other
    // reply keeps the first bytes of its body for the error message.
    struct Progress
    {
        QByteArray kept;
        qint64 received = 0;    // bytes of the body read so far
        bool completed = false; // a completed event was seen
        bool capped = false;    // the error body reached its limit
    };
    constexpr qsizetype errorLimit = 4097;
    auto progress = std::make_shared<Progress>();
    QNetworkReply *raw = reply.get();
    const auto take = [raw, progress] {
        // A stopped reply (time-out, early end) has nothing more to read.
        if (!raw->isOpen()) return;
        if (progress->completed || progress->capped) {
            discard(raw);
            return;
        }
        if (status(raw) == 200) {
            // `kept` holds no line end yet, so only the new bytes need scanning.
            QByteArray &kept = progress->kept;
            const qsizetype seen = kept.size();
            const QByteArray more = raw->readAll();
            progress->received += more.size();
            kept += more;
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
            const QByteArray more = raw->read(errorLimit - progress->kept.size());
            progress->received += more.size();
            progress->kept += more;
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
        if (raw->error() != QNetworkReply::NoError) throw transportError(raw, patience);
        if (cut(raw, progress->received)) throw closed();
        // The last line counts even without a line end.
        if (completes(progress->kept)) co_return;
        throw Issue{Texts::Service::streamIncomplete};
    }
    // A refusal whose body broke off is the break, as in `send`, not a message read from part of
    // a body. Past the limit the rest is not read, so a break there is not seen.
    if (!progress->capped) {
        if (patience->expired || transportFailed(raw)) throw transportError(raw, patience);
        if (cut(raw, progress->received)) throw closed();
    }
    const QJsonDocument document = QJsonDocument::fromJson(progress->kept);
    if (document.isObject())
        throw Issue{
            Json(document.object()).obj(QStringLiteral("error")).s(QStringLiteral("message")),
            code.value_or(0)};
    throw Issue{Texts::Service::probeFailed.arg(code.value_or(0)), code.value_or(0)};
}
