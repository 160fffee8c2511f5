// Routes requests to the relay endpoints, the checkout pages and the test control interface,
// and applies the fault switches that tests set.
#pragma once

#include "devrelay/Http.h"
#include "devrelay/Ledger.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>

class Router : public QObject
{
    Q_OBJECT
public:
    // An empty control key switches the control interface off.
    Router(Ledger &ledger, QString controlKey, QObject *parent = nullptr);

    void setBase(const QString &base) { baseUrl = base; }
    void handle(Http::Connection *c, const Http::Request &request);

private:
    void answer(Http::Connection *c, const Http::Request &request, const QJsonObject &fault);
    Http::Reply route(const Http::Request &request);
    Http::Reply api(const Http::Request &request);
    Http::Reply responses(const Http::Request &request);
    Http::Reply page(const Http::Request &request);
    Http::Reply control(const Http::Request &request);
    // Logs the request; returns its serial number, counted since start-up.
    qint64 remember(const Http::Request &request);
    // Marks the logged request `serial`: its client closed the connection before the answer.
    void abandoned(qint64 serial);

    Ledger &ledger;
    QString key;
    QString baseUrl;
    QMap<QString, QJsonObject> faults; // by path
    QJsonArray requests;
    qint64 logged = 0; // requests logged since start-up, resets included
};
