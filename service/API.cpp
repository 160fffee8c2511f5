// Readers of the relay's records and builders of its request bodies.
#include "service/API.h"

#include <QJsonObject>
#include <QUrl>

namespace API {

namespace {

template <typename T> QList<T> listOf(const QList<Json> &rows)
{
    QList<T> list;
    list.reserve(rows.size());
    for (const Json &row : rows)
        list.append(T::from(row));
    return list;
}

// A reply that carries the account record beside one field of its own, as that record.
Json without(const Json &reply, const QString &key)
{
    QJsonObject record = reply.object();
    record.remove(key);
    return record;
}

} // namespace

Json credentials(const QString &name, const QString &password)
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("password"), password}};
}

Json planCheckout(const QString &planId)
{
    return QJsonObject{{QStringLiteral("plan"), planId}};
}

Json pointsCheckout(qint64 points)
{
    return QJsonObject{{QStringLiteral("points"), points}};
}

Json checkoutStatus(const QString &checkoutId)
{
    return QJsonObject{{QStringLiteral("id"), checkoutId}};
}

Json redeemCode(const QString &code)
{
    return QJsonObject{{QStringLiteral("code"), code.trimmed()}};
}

Json forModel(const QString &model)
{
    return QJsonObject{{QStringLiteral("model"), model}};
}

Rates Rates::from(const Json &rates)
{
    return {rates.d(QStringLiteral("input")), rates.d(QStringLiteral("output")),
            rates.d(QStringLiteral("read")), rates.d(QStringLiteral("short")),
            rates.d(QStringLiteral("long"))};
}

Model Model::from(const Json &record)
{
    const Json official = record.obj(QStringLiteral("official"));
    return {record.s(QStringLiteral("model")),
            record.s(QStringLiteral("displayName")),
            record.s(QStringLiteral("level")),
            record.s(QStringLiteral("capabilityModel")),
            Rates::from(record.obj(QStringLiteral("charges"))),
            Rates::from(official),
            !official.isEmpty()};
}

Plan Plan::from(const Json &record)
{
    return {record.s(QStringLiteral("id")), record.s(QStringLiteral("name")),
            record.n(QStringLiteral("points")), record.n(QStringLiteral("days")),
            record.n(QStringLiteral("cents"))};
}

Custom Custom::from(const Json &offer)
{
    return {offer.n(QStringLiteral("min")), offer.n(QStringLiteral("max")),
            offer.n(QStringLiteral("rateCents")), offer.n(QStringLiteral("days")),
            !offer.isEmpty()};
}

Entry Entry::from(const Json &record)
{
    return {record.s(QStringLiteral("kind")), record.s(QStringLiteral("model")),
            record.n(QStringLiteral("ts")), record.n(QStringLiteral("delta"))};
}

bool knowsModels(const Json &record)
{
    return record.contains(QStringLiteral("models"));
}

bool granted(const Json &account)
{
    return account.n(QStringLiteral("total")) >= 1;
}

QString defaultModel(const Json &account)
{
    return granted(account) ? account.s(QStringLiteral("model")) : QString();
}

QList<Model> models(const Json &account)
{
    if (!granted(account)) return {};
    return listOf<Model>(account.rows(QStringLiteral("models")));
}

QList<Plan> plans(const Json &account)
{
    return listOf<Plan>(account.rows(QStringLiteral("plans")));
}

Custom custom(const Json &account)
{
    return Custom::from(account.obj(QStringLiteral("custom")));
}

QList<Entry> history(const Json &account)
{
    return listOf<Entry>(account.rows(QStringLiteral("history")));
}

double fx(const Json &account)
{
    return account.obj(QStringLiteral("rates")).d(QStringLiteral("fx"));
}

Checkout Checkout::from(const Json &reply)
{
    return {reply.s(QStringLiteral("url")), reply.s(QStringLiteral("id"))};
}

bool Checkout::valid() const
{
    // An empty text would parse as an (empty) URL; a checkout page needs an address.
    if (id.isEmpty() || url.isEmpty()) return false;
    const QUrl page(url, QUrl::StrictMode);
    return page.isValid() &&
           (page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http")) &&
           !page.host().isEmpty();
}

bool paid(const Json &reply)
{
    return reply.yes(QStringLiteral("paid"));
}

Json paidAccount(const Json &reply)
{
    return without(reply, QStringLiteral("paid"));
}

QString token(const Json &reply)
{
    return reply.s(QStringLiteral("token"));
}

Json signedAccount(const Json &reply)
{
    return without(reply, QStringLiteral("token"));
}

QString message(const Json &reply)
{
    return reply.s(QStringLiteral("message"));
}

} // namespace API
