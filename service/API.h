// The relay's endpoints and the records it returns, read through the Json accessors. Amounts keep
// the relay's units: credits in ten-thousandths ("credit", "total", "held", "legacy", "delta"),
// plan points and custom bounds in whole credits, prices in fen, times in seconds since 1970.
#pragma once

#include "service/Json.h"

#include <QList>
#include <QString>

namespace API {

// The nine endpoints, all POST through Gateway::send.
inline const QString login = QStringLiteral("/login");
inline const QString registration = QStringLiteral("/register");
inline const QString logout = QStringLiteral("/logout");
inline const QString me = QStringLiteral("/me");
inline const QString checkout = QStringLiteral("/billing/checkout");
inline const QString status = QStringLiteral("/billing/status");
inline const QString redeem = QStringLiteral("/redeem");
inline const QString launch = QStringLiteral("/launch");
inline const QString probe = QStringLiteral("/probe");
// Where the relay takes model requests: Codex's base URL is the relay's base followed by this.
inline const QString modelBase = QStringLiteral("/v1");
// The model request stream of the line test (Gateway::probe).
inline const QString responses = modelBase + QStringLiteral("/responses");

// Ten-thousandths of a credit per credit.
inline constexpr qint64 creditUnit = 10000;

// Request bodies, with the member types the relay expects ("points" is a number, the rest text).
Json credentials(const QString &name, const QString &password); // /login, /register
Json planCheckout(const QString &planId);                       // /billing/checkout
Json pointsCheckout(qint64 points);                             // /billing/checkout, whole credits
Json checkoutStatus(const QString &checkoutId);                 // /billing/status
Json redeemCode(const QString &code);                           // /redeem, code trimmed here
Json forModel(const QString &model);                            // /launch, /probe

// Per million tokens: credits in "charges", US dollars in "official".
struct Rates
{
    double input = 0;
    double output = 0;
    double read = 0;       // cache read
    double shortWrite = 0; // short cache write ("short")
    double longWrite = 0;  // long cache write ("long")

    static Rates from(const Json &rates);
    friend bool operator==(const Rates &, const Rates &) = default;
};

// An element of "models".
struct Model
{
    QString model; // id as the relay accepts it in model requests
    QString displayName;
    QString level;           // appended to the display name in the Codex catalog
    QString capabilityModel; // Codex model whose built-in template this one copies
    Rates charges;
    Rates official;
    bool hasOfficial = false; // "official" was a non-empty object

    static Model from(const Json &record);
};

// An element of "plans".
struct Plan
{
    QString id; // sent back to buy the plan
    QString name;
    qint64 points = 0; // whole credits
    qint64 days = 0;
    qint64 cents = 0; // price in fen

    static Plan from(const Json &record);
};

// "custom": the offer for a custom number of credits.
struct Custom
{
    qint64 min = 0; // whole credits
    qint64 max = 0;
    qint64 rateCents = 0; // fen per credit
    qint64 days = 0;
    bool offered = false; // false for the empty object (no custom offer)

    static Custom from(const Json &offer);
};

// An element of "history".
struct Entry
{
    QString kind;
    QString model;    // may be empty
    qint64 ts = 0;    // seconds
    qint64 delta = 0; // ten-thousandths, signed

    static Entry from(const Json &record);
    friend bool operator==(const Entry &, const Entry &) = default;
};

// Whether a record from /login, /register or /me comes from a relay that knows the "models"
// member (version 0.3 or newer); any value, even null, counts.
bool knowsModels(const Json &record);

// Nothing is granted for the period while "total" is below 1; the default model and the model
// list are then not to be used.
bool granted(const Json &account);

// "model" and "models" of the account, empty while nothing is granted.
QString defaultModel(const Json &account);
QList<Model> models(const Json &account);

QList<Plan> plans(const Json &account);
Custom custom(const Json &account);
QList<Entry> history(const Json &account);
double fx(const Json &account); // yuan per US dollar, from "rates"

// "url" and "id" of a /billing/checkout reply; usable only when valid().
struct Checkout
{
    QString url;
    QString id;

    static Checkout from(const Json &reply);
    // A non-empty id and a url that is a web page: http or https with a host. The page is handed
    // to the desktop's URL handler, and an address from the relay must not open local files or
    // other registered handlers.
    bool valid() const;
};

// "paid" of a /billing/status reply: the boolean true or the number 1.
bool paid(const Json &reply);

// The account record of a paid /billing/status reply: the reply without "paid".
Json paidAccount(const Json &reply);

// "token" of /login, /register, /launch and /probe.
QString token(const Json &reply);

// The account record of a /login or /register reply: the reply without "token", which is kept
// only as the bearer token.
Json signedAccount(const Json &reply);

// "message" of /redeem and a paid /billing/status.
QString message(const Json &reply);

} // namespace API
