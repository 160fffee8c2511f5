// Loosely typed relay records. All code reads relay JSON through the six accessors below, which
// never fail: a missing key, a null or a value of the wrong kind gives the default.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

class Json
{
public:
    Json() = default;
    Json(QJsonObject object) : o(std::move(object)) {}

    QString s(const QString &key) const;        // text only; numbers are not turned into text
    qint64 n(const QString &key) const;         // truncated; beyond 64 bits 0; strict decimal text
    double d(const QString &key) const;         // number, or text that is wholly a decimal number
    bool yes(const QString &key) const;         // true, or a number equal to 1
    QList<Json> rows(const QString &key) const; // an array of objects only
    Json obj(const QString &key) const;         // an object only

    bool contains(const QString &key) const { return o.contains(key); }
    bool isEmpty() const { return o.isEmpty(); }
    const QJsonObject &object() const { return o; }
    QJsonObject &object() { return o; }

    friend bool operator==(const Json &a, const Json &b) { return a.o == b.o; }

private:
    QJsonObject o;
};
