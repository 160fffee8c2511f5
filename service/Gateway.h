// The relay client: posts JSON objects to paths under one base URL and returns the reply's
// object, and runs the streamed line test. Used from the main thread only.
#pragma once

#include "service/Json.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

class Gateway : public QObject
{
    Q_OBJECT
public:
    // Why `base` is refused as a relay base URL, or an empty text when it is accepted.
    static QString refusal(const QString &base);

    // Whether one line of a Responses event stream reports the completed response: "data:"
    // followed by a JSON object whose "type" is "response.completed".
    static bool completes(QByteArrayView line);

    // Throws Issue{refusal(base)} when the base URL is refused.
    explicit Gateway(const QString &base, QObject *parent = nullptr);

    const QString &base() const { return origin; }

    // Bearer token of the signed-in account; empty when signed out.
    QString access;

    // Fails with TransportError, DecodeError or Issue. A request sent with a `scope` is aborted
    // when that object is destroyed: its caller has gone (a stopped poll, a signed-out account),
    // so the connection is closed and the request fails as cancelled.
    QCoro::Task<Json> send(QString path, Json body = {}, QObject *scope = nullptr);

    // The line test against base + "/v1/responses"; fails with Issue or TransportError. `scope`
    // as for send.
    QCoro::Task<> probe(QString model, QString key, QObject *scope = nullptr);

    // No-progress limits; tests may shorten them.
    std::chrono::milliseconds sendTimeout{15000};
    std::chrono::milliseconds probeTimeout{60000};

private:
    // Posts `body` so that it reaches the relay at most once; the reply belongs to this Gateway.
    QNetworkReply *post(const QNetworkRequest &request, const QByteArray &body);

    QString origin;
    QNetworkAccessManager *http;
};
