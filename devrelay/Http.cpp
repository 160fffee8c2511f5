// HTTP/1.1 request parsing and reply writing for the development relay.
#include "devrelay/Http.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <sys/socket.h>

namespace Http {

namespace {

// A client that keeps sending an oversized body is read to its end (so that it sees the 413
// rather than a reset), but only up to this much.
constexpr qsizetype maxDiscard = 64 * 1024 * 1024;
constexpr int idleMs = 60'000;
// Gap between the pieces of a streamed reply, so that clients really see a stream.
constexpr int streamGapMs = 5;

bool isToken(const QByteArray &text)
{
    if (text.isEmpty()) return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || QByteArray("()<>@,;:\\\"/[]?={}").contains(c)) return false;
    }
    return true;
}

bool parseSize(const QByteArray &text, qsizetype &out)
{
    if (text.isEmpty() || text.size() > 18) return false;
    qsizetype v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

} // namespace

QByteArray reason(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

QByteArray errorBody(const QString &message)
{
    return QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", message}}}})
        .toJson(QJsonDocument::Compact);
}

Reply error(int status, const QString &message)
{
    Reply r;
    r.status = status;
    r.body = errorBody(message);
    return r;
}

Connection::Connection(QTcpSocket *socket, quint64 serial, Handler handler, QObject *parent)
    : QObject(parent), socket(socket), serial(serial), handler(std::move(handler))
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &Connection::readMore);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    idle.setSingleShot(true);
    idle.setInterval(idleMs);
    connect(&idle, &QTimer::timeout, this, [this] {
        if (state != State::Waiting) this->socket->abort();
    });
    idle.start();
}

void Connection::readMore()
{
    buffer += socket->readAll();
    idle.start();
    for (;;) {
        switch (state) {
        case State::Head: {
            qsizetype end = buffer.indexOf("\r\n\r\n");
            qsizetype bare = buffer.indexOf("\n\n");
            if (bare >= 0 && (end < 0 || bare < end)) end = bare;
            if (end < 0) {
                if (buffer.size() > maxHead) fail(431, "请求头过大。");
                return;
            }
            if (end > maxHead) {
                fail(431, "请求头过大。");
                return;
            }
            if (!parseHead()) return;
            break;
        }
        case State::Body:
            if (buffer.size() < wanted) return;
            current.body = buffer.left(wanted);
            buffer.remove(0, wanted);
            dispatch();
            break;
        case State::Chunked:
            if (!parseChunked()) return;
            break;
        case State::Discard: {
            const qsizetype n = qMin(wanted, buffer.size());
            buffer.remove(0, n);
            wanted -= n;
            if (wanted == 0) {
                state = State::Closing;
                socket->disconnectFromHost();
            }
            return;
        }
        case State::Waiting:
            // Pipelined requests wait their turn, within reason.
            if (buffer.size() > maxHead + maxControlBody) socket->abort();
            return;
        case State::Closing:
            buffer.clear();
            return;
        }
    }
}

bool Connection::parseHead()
{
    qsizetype end = buffer.indexOf("\r\n\r\n");
    qsizetype sep = 4;
    const qsizetype bare = buffer.indexOf("\n\n");
    if (bare >= 0 && (end < 0 || bare < end)) {
        end = bare;
        sep = 2;
    }
    const QByteArray head = buffer.left(end);
    buffer.remove(0, end + sep);

    current = Request{};
    QList<QByteArray> lines = head.split('\n');
    for (auto &line : lines) {
        if (line.endsWith('\r')) line.chop(1);
    }
    const QList<QByteArray> first = lines.value(0).split(' ');
    if (first.size() != 3 || !isToken(first[0]) || !first[2].startsWith("HTTP/1.")) {
        fail(400, "无法解析的 HTTP 请求。");
        return false;
    }
    current.method = first[0];
    current.target = first[1];
    QByteArray target = current.target;
    // Absolute form ("http://host/path"), as a proxy-minded client may send.
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    if (!target.startsWith('/')) {
        fail(400, "无法解析的 HTTP 请求。");
        return false;
    }
    const qsizetype q = target.indexOf('?');
    current.path = q < 0 ? target : target.left(q);
    keepAlive = first[2] == "HTTP/1.1";

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon))) {
            fail(400, "无法解析的请求头。");
            return false;
        }
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (current.headers.contains(name))
            current.headers[name] += ", " + value;
        else
            current.headers.insert(name, value);
    }

    const QByteArray connection = current.header("connection").toLower();
    if (connection.contains("close"))
        keepAlive = false;
    else if (connection.contains("keep-alive"))
        keepAlive = true;

    const bool expectContinue = current.header("expect").toLower() == "100-continue";
    const QByteArray encoding = current.header("transfer-encoding").toLower();
    if (!encoding.isEmpty()) {
        if (encoding != "chunked") {
            fail(501, "不支持的传输编码。");
            return false;
        }
        if (expectContinue) socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        state = State::Chunked;
        return true;
    }

    qsizetype length = 0;
    if (current.headers.contains("content-length")) {
        const QList<QByteArray> values = current.header("content-length").split(',');
        qsizetype v = -1;
        for (const auto &raw : values) {
            qsizetype one = 0;
            if (!parseSize(raw.trimmed(), one) || (v >= 0 && one != v)) {
                fail(400, "Content-Length 无效。");
                return false;
            }
            v = one;
        }
        length = v;
    }
    if (length > bodyLimit()) {
        // Send the refusal at once; read the rest of the body away so the client gets to see it.
        if (!expectContinue && length <= maxDiscard) {
            linger = true;
            wanted = length;
        }
        fail(413, "请求体过大（上限 1 MiB）。");
        return linger;
    }
    if (length > 0 && expectContinue) socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    if (length == 0) {
        dispatch();
        return true;
    }
    wanted = length;
    state = State::Body;
    return true;
}

bool Connection::parseChunked()
{
    // The whole chunked body is decoded once it has fully arrived.
    qsizetype at = 0;
    QByteArray body;
    for (;;) {
        const qsizetype eol = buffer.indexOf('\n', at);
        if (eol < 0) {
            if (buffer.size() - at > 1024) fail(400, "分块编码无效。");
            return false;
        }
        QByteArray sizeLine = buffer.mid(at, eol - at).trimmed();
        const qsizetype ext = sizeLine.indexOf(';');
        if (ext >= 0) sizeLine = sizeLine.left(ext).trimmed();
        bool ok = false;
        const qlonglong size = sizeLine.toLongLong(&ok, 16);
        if (!ok || size < 0 || sizeLine.size() > 8) {
            fail(400, "分块编码无效。");
            return false;
        }
        if (body.size() + size > bodyLimit()) {
            fail(413, "请求体过大（上限 1 MiB）。");
            return false;
        }
        at = eol + 1;
        if (size == 0) {
            // Trailers up to an empty line.
            for (;;) {
                const qsizetype e = buffer.indexOf('\n', at);
                if (e < 0) return false;
                const QByteArray line = buffer.mid(at, e - at).trimmed();
                at = e + 1;
                if (line.isEmpty()) break;
            }
            buffer.remove(0, at);
            current.body = body;
            dispatch();
            return true;
        }
        if (buffer.size() < at + size + 1) return false;
        body += buffer.mid(at, size);
        at += size;
        if (buffer.mid(at, 2) == "\r\n")
            at += 2;
        else if (buffer.mid(at, 1) == "\n")
            at += 1;
        else if (buffer.size() < at + 2)
            return false;
        else {
            fail(400, "分块编码无效。");
            return false;
        }
    }
}

qsizetype Connection::bodyLimit() const
{
    return current.path.startsWith("/_control/") ? maxControlBody : maxBody;
}

void Connection::fail(int status, const QByteArray &message)
{
    keepAlive = false;
    state = State::Waiting;
    send(error(status, QString::fromUtf8(message)));
}

void Connection::dispatch()
{
    state = State::Waiting;
    current.connection = serial;
    handler(this, current);
}

void Connection::send(const Reply &reply, bool drop)
{
    if (state != State::Waiting || socket->state() != QAbstractSocket::ConnectedState) return;
    // A dropped stream announces its full length, so that a client cannot take the cut for a
    // stream that ended on its own.
    const bool streamed = !reply.stream.isEmpty() && !drop;
    const QByteArray body = reply.stream.isEmpty() ? reply.body : reply.stream.join();
    const QByteArray sent =
        reply.stream.isEmpty() ? body.left(body.size() / 2) : reply.stream.first();
    const bool keep = keepAlive && !drop && reply.stream.isEmpty();
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    if (!reply.type.isEmpty()) head += "Content-Type: " + reply.type + "\r\n";
    if (!reply.stream.isEmpty()) head += "Cache-Control: no-cache\r\n";
    if (streamed)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += keep ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);

    if (streamed) {
        pending = reply.stream;
        streamNext();
        return;
    }
    if (drop) {
        socket->write(sent);
        state = State::Closing;
        socket->disconnectFromHost();
        return;
    }
    socket->write(body);
    finished(keep);
}

void Connection::hangUp(Hangup how)
{
    if (state != State::Waiting || socket->state() != QAbstractSocket::ConnectedState) return;
    state = State::Closing;
    switch (how) {
    case Hangup::Close:
        socket->disconnectFromHost();
        return;
    case Hangup::Reset: {
        // A zero linger time makes the close send a reset instead of the orderly end.
        const struct ::linger now = {1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        socket->abort();
        return;
    }
    case Hangup::Garbage:
        socket->write("SSH-2.0-devrelay not HTTP\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
}

void Connection::streamNext()
{
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    if (pending.isEmpty()) {
        socket->write("0\r\n\r\n");
        finished(false);
        return;
    }
    const QByteArray piece = pending.takeFirst();
    socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
    idle.start();
    QTimer::singleShot(streamGapMs, this, &Connection::streamNext);
}

void Connection::finished(bool keepOpen)
{
    if (!keepOpen && linger) {
        linger = false;
        state = State::Discard;
        return;
    }
    if (!keepOpen) {
        state = State::Closing;
        socket->disconnectFromHost();
        return;
    }
    state = State::Head;
    current = Request{};
    idle.start();
    if (!buffer.isEmpty())
        QMetaObject::invokeMethod(this, &Connection::readMore, Qt::QueuedConnection);
}

Server::Server(Connection::Handler handler, QObject *parent)
    : QObject(parent), handler(std::move(handler))
{
    connect(&tcp, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = tcp.nextPendingConnection())
            new Connection(socket, ++accepted, this->handler, this);
    });
}

bool Server::listen(quint16 port)
{
    return tcp.listen(QHostAddress::LocalHost, port);
}

} // namespace Http
