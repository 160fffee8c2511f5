// A small HTTP/1.1 server on QTcpServer. The relay needs raw control over every byte it sends
// (replies cut off halfway, streamed bodies, odd statuses), which a ready-made server hides.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <functional>

class QTcpSocket;

namespace Http {

// Largest request body accepted; larger ones get 413.
constexpr qsizetype maxBody = 1024 * 1024;
// The control interface takes more, since a test may set a fault whose reply is itself 1 MiB.
constexpr qsizetype maxControlBody = 16 * 1024 * 1024;
// Largest request head (request line and headers); larger ones get 431.
constexpr qsizetype maxHead = 64 * 1024;

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Request
{
    QByteArray method;
    QByteArray target;                     // as sent, path and query
    QByteArray path;                       // without the query
    QHash<QByteArray, QByteArray> headers; // lower-case names; repeated headers joined by ", "
    QByteArray body;
    quint64 connection = 0; // serial number of the connection it came on, from 1

    QByteArray header(const QByteArray &name) const { return headers.value(name); }
};

struct Reply
{
    int status = 200;
    QByteArray type = "application/json; charset=utf-8";
    QByteArray body;
    Headers headers;
    // When not empty the reply is streamed: sent chunked, one piece at a time, and the
    // connection is closed after the last one. `body` is then unused.
    QList<QByteArray> stream;
};

QByteArray reason(int status);

// One client connection. Requests on it are answered one at a time, in order.
class Connection : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(Connection *, const Request &)>;
    Connection(QTcpSocket *socket, quint64 serial, Handler handler, QObject *parent);

    // Answers the current request. With `drop` only the head and part of the body go out before
    // the connection is closed, as when a server dies mid-reply.
    void send(const Reply &reply, bool drop = false);

    // How a server can leave a request it has read without answering it.
    enum class Hangup {
        Close,   // an orderly close: the client reads the end of the stream
        Reset,   // a TCP reset
        Garbage, // a line that is not HTTP, then a close
    };
    // Ends the connection instead of answering the current request; not a byte of a reply goes out.
    void hangUp(Hangup how);

private:
    void readMore();
    bool parseHead();
    bool parseChunked();
    void fail(int status, const QByteArray &message);
    qsizetype bodyLimit() const;
    void dispatch();
    void finished(bool keepOpen);
    void streamNext();

    enum class State { Head, Body, Chunked, Discard, Waiting, Closing };

    QTcpSocket *socket;
    const quint64 serial;
    Handler handler;
    QByteArray buffer;
    State state = State::Head;
    Request current;
    qsizetype wanted = 0; // body bytes still expected (Body and Discard)
    bool keepAlive = true;
    bool linger = false;       // read an oversized body away after refusing it
    QList<QByteArray> pending; // stream pieces not yet written
    QTimer idle;
};

class Server : public QObject
{
    Q_OBJECT
public:
    explicit Server(Connection::Handler handler, QObject *parent = nullptr);
    bool listen(quint16 port);
    quint16 port() const { return tcp.serverPort(); }
    QString error() const { return tcp.errorString(); }

private:
    QTcpServer tcp;
    Connection::Handler handler;
    quint64 accepted = 0;
};

// The error object every refusal carries: {"error":{"message": text}}.
QByteArray errorBody(const QString &message);
Reply error(int status, const QString &message);

} // namespace Http
