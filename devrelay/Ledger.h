// The relay's bookkeeping: accounts, sign-in and launch tokens, redeem codes and checkouts,
// all in memory and rebuilt from the seed file on reset.
#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// A refused request: the status and the Chinese message of its error object.
struct Refusal
{
    int status;
    QString message;
};

class Ledger
{
public:
    struct Launch
    {
        QString name; // account
        QString model;
        QString kind; // "launch" or "probe"
    };

    struct Checkout
    {
        QString id;
        QString name;     // account
        QString plan;     // plan id, empty for a custom number of credits
        QString planName; // what the page shows and the account's plan becomes
        qint64 points = 0;
        qint64 days = 0;
        qint64 cents = 0;
        bool paid = false;
    };

    // Takes the seed; an unusable seed gives an error text for the person starting the relay.
    std::optional<QString> load(const QJsonObject &seed);
    // Back to the seed: accounts, codes, tokens and checkouts as on start.
    void reset();

    // Everything below throws Refusal.
    QJsonObject login(const QJsonValue &name, const QJsonValue &password);
    QJsonObject enroll(const QJsonValue &name, const QJsonValue &password);
    QString holder(const QString &token) const; // account name of a sign-in token
    void logout(const QString &token);
    // Ends every sign-in of the account, as the relay's own expiry does; how many there were.
    int expire(const QString &name);
    QJsonObject record(const QString &name) const;
    QJsonObject checkout(const QString &name, const QJsonObject &body, const QString &base);
    QJsonObject status(const QString &name, const QJsonValue &id) const;
    QJsonObject redeem(const QString &name, const QJsonValue &code);
    QJsonObject grant(const QString &name, const QJsonValue &model, const QString &kind);
    QJsonObject patch(const QString &name, const QJsonObject &members);

    std::optional<Launch> launch(const QString &token) const;
    bool serves(const QString &name, const QString &model) const;
    const Checkout *findCheckout(const QString &id) const;
    // Credits the account of a checkout; false when it was paid before (nothing changes then).
    bool pay(const QString &id);

    // For the start-up banner.
    QStringList accountLines() const;
    QStringList freeCodes() const;

    static QString randomHex(int bytes);

private:
    struct Account
    {
        QByteArray salt;
        QByteArray hash;
        QJsonObject record;
    };

    struct Code
    {
        qint64 points = 0;
        qint64 days = 0;
        QString plan;
        bool used = false;
    };

    Account &account(const QString &name);
    const Account &account(const QString &name) const;
    QJsonObject fresh(const QJsonObject &def) const;
    void credit(Account &a, qint64 points, qint64 days, const QString &plan, const QString &kind);
    QJsonObject signIn(const QString &name);
    static QByteArray digest(const QString &password, const QByteArray &salt);

    QJsonObject seed;
    QHash<QString, std::pair<QByteArray, QByteArray>> seedKeys; // salt and hash by account name
    QJsonArray models;
    QJsonArray plans;
    QJsonObject custom;
    QJsonObject rates;
    QMap<QString, Account> accounts;
    qint64 nextId = 1;
    QHash<QString, QString> sessions;
    QHash<QString, Launch> launches;
    QMap<QString, Code> codes;
    QHash<QString, Checkout> checkouts;
};
