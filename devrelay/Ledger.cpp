// Accounts, tokens, codes and checkouts of the development relay.
#include "devrelay/Ledger.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

// The count of NIST SP 800-63B; more makes every test that starts a relay noticeably slower.
constexpr int pbkdf2Rounds = 10'000;
constexpr qint64 unitsPerCredit = 10'000;
constexpr qint64 daySeconds = 86'400;
constexpr qsizetype historyKept = 50;

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Whole numbers as the records hold them; anything else (text, a value beyond 64 bits) is 0.
qint64 integer(const QJsonValue &v)
{
    const qint64 exact = v.toInteger(std::numeric_limits<qint64>::min());
    if (exact != std::numeric_limits<qint64>::min()) return exact;
    const double d = v.toDouble();
    return v.isDouble() && std::abs(d) < 9.0e18 ? static_cast<qint64>(d) : 0;
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

const Refusal signedOut{401, QStringLiteral("登录已失效，请重新登录。")};

} // namespace

QString Ledger::randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    auto *gen = QRandomGenerator::system();
    for (int i = 0; i < bytes; ++i)
        raw[i] = static_cast<char>(gen->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

QByteArray Ledger::digest(const QString &password, const QByteArray &salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              pbkdf2Rounds, 32);
}

std::optional<QString> Ledger::load(const QJsonObject &given)
{
    if (!given.value("models").isArray() || given.value("models").toArray().isEmpty())
        return QStringLiteral("seed: \"models\" must be a non-empty list");
    if (!given.value("accounts").isArray())
        return QStringLiteral("seed: \"accounts\" must be a list");
    for (const auto &a : given.value("accounts").toArray()) {
        const QJsonObject def = a.toObject();
        if (def.value("name").toString().isEmpty() || def.value("password").toString().isEmpty())
            return QStringLiteral("seed: every account needs a name and a password");
    }
    seed = given;
    // Hashed once: a reset brings back the same passwords.
    seedKeys.clear();
    for (const auto &a : seed.value("accounts").toArray()) {
        const QJsonObject def = a.toObject();
        const QByteArray salt = QByteArray::fromHex(randomHex(16).toLatin1());
        seedKeys.insert(def.value("name").toString(),
                        {salt, digest(def.value("password").toString(), salt)});
    }
    reset();
    return std::nullopt;
}

void Ledger::reset()
{
    models = seed.value("models").toArray();
    plans = seed.value("plans").toArray();
    custom = seed.value("custom").toObject();
    rates = QJsonObject{{"fx", seed.value("fx").toDouble(7.2)}};
    accounts.clear();
    sessions.clear();
    launches.clear();
    checkouts.clear();
    codes.clear();
    nextId = 1;
    for (const auto &a : seed.value("accounts").toArray())
        nextId = qMax(nextId, integer(a.toObject().value("id")) + 1);

    for (const auto &a : seed.value("accounts").toArray()) {
        const QJsonObject def = a.toObject();
        Account acc;
        std::tie(acc.salt, acc.hash) = seedKeys.value(def.value("name").toString());
        acc.record = fresh(def);
        accounts.insert(acc.record.value("name").toString(), acc);
    }
    for (const auto &c : seed.value("codes").toArray()) {
        const QJsonObject def = c.toObject();
        Code code;
        code.points = integer(def.value("points"));
        code.days = integer(def.value("days"));
        code.plan = def.value("plan").toString();
        codes.insert(def.value("code").toString(), code);
    }
}

// Builds an account record from a seed entry (or a registration, which has only a name).
QJsonObject Ledger::fresh(const QJsonObject &def) const
{
    QJsonArray allowed;
    const QJsonValue wanted = def.value("models");
    for (const auto &m : models) {
        const QString id = m.toObject().value("model").toString();
        if (!wanted.isArray() || wanted.toArray().contains(id)) allowed.append(m);
    }
    QString model = def.value("model").toString();
    if (model.isEmpty() && !allowed.isEmpty())
        model = allowed.first().toObject().value("model").toString();
    QString displayName = def.value("displayName").toString();
    for (const auto &m : allowed) {
        if (displayName.isEmpty() && m.toObject().value("model").toString() == model)
            displayName = m.toObject().value("displayName").toString();
    }

    QJsonArray history;
    const qint64 t = now();
    for (const auto &h : def.value("history").toArray()) {
        const QJsonObject e = h.toObject();
        history.append(QJsonObject{{"kind", e.value("kind").toString()},
                                   {"model", e.value("model").toString()},
                                   {"ts", t - integer(e.value("ago"))},
                                   {"delta", integer(e.value("delta"))}});
    }
    qint64 ends = integer(def.value("ends"));
    if (def.contains("endsInDays")) ends = t + integer(def.value("endsInDays")) * daySeconds;

    const qint64 id = def.contains("id") ? integer(def.value("id")) : nextId;
    return QJsonObject{
        {"id", id},
        {"name", def.value("name").toString()},
        {"displayName", displayName},
        {"model", model},
        {"models", allowed},
        {"total", integer(def.value("total"))},
        {"credit", integer(def.value("credit"))},
        {"ends", ends},
        {"plan", def.value("plan").toString()},
        {"held", integer(def.value("held"))},
        {"queued", integer(def.value("queued"))},
        {"legacy", integer(def.value("legacy"))},
        {"plans", plans},
        {"custom", custom},
        {"rates", rates},
        {"history", history},
    };
}

Ledger::Account &Ledger::account(const QString &name)
{
    auto it = accounts.find(name);
    if (it == accounts.end()) throw signedOut;
    return *it;
}

const Ledger::Account &Ledger::account(const QString &name) const
{
    auto it = accounts.find(name);
    if (it == accounts.end()) throw signedOut;
    return *it;
}

QJsonObject Ledger::signIn(const QString &name)
{
    const QString token = randomHex(32);
    sessions.insert(token, name);
    QJsonObject reply = accounts.value(name).record;
    reply.insert("token", token);
    return reply;
}

QJsonObject Ledger::login(const QJsonValue &name, const QJsonValue &password)
{
    if (!name.isString() || !password.isString() || name.toString().isEmpty() ||
        password.toString().isEmpty())
        throw Refusal{400, QStringLiteral("请输入账号和密码。")};
    auto it = accounts.find(name.toString());
    // The digest is computed for unknown names too, so both failures take as long.
    const QByteArray salt = it != accounts.end() ? it->salt : QByteArray(16, '\0');
    const QByteArray hash = digest(password.toString(), salt);
    if (it == accounts.end() || !sameBytes(hash, it->hash))
        throw Refusal{401, QStringLiteral("账号或密码错误。")};
    return signIn(name.toString());
}

QJsonObject Ledger::enroll(const QJsonValue &name, const QJsonValue &password)
{
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9]{3,16}$"));
    if (!name.isString() || !password.isString() || name.toString().isEmpty() ||
        password.toString().isEmpty())
        throw Refusal{400, QStringLiteral("请输入账号和密码。")};
    if (!rule.match(name.toString()).hasMatch())
        throw Refusal{400, QStringLiteral("账号须为 3 到 16 位字母或数字。")};
    if (password.toString().size() < 6) throw Refusal{400, QStringLiteral("密码至少需要 6 位。")};
    if (accounts.contains(name.toString())) throw Refusal{409, QStringLiteral("该账号已被注册。")};
    Account acc;
    acc.salt = QByteArray::fromHex(randomHex(16).toLatin1());
    acc.hash = digest(password.toString(), acc.salt);
    acc.record = fresh(QJsonObject{{"name", name.toString()}, {"id", nextId++}});
    accounts.insert(name.toString(), acc);
    return signIn(name.toString());
}

QString Ledger::holder(const QString &token) const
{
    const auto it = sessions.find(token);
    if (token.isEmpty() || it == sessions.end() || !accounts.contains(*it)) throw signedOut;
    return *it;
}

void Ledger::logout(const QString &token)
{
    holder(token);
    sessions.remove(token);
}

int Ledger::expire(const QString &name)
{
    return int(sessions.removeIf([&](const auto &entry) { return entry.value() == name; }));
}

QJsonObject Ledger::record(const QString &name) const
{
    return account(name).record;
}

QJsonObject Ledger::checkout(const QString &name, const QJsonObject &body, const QString &base)
{
    const QJsonObject rec = account(name).record;
    Checkout c;
    c.name = name;
    if (body.contains("plan")) {
        if (!body.value("plan").isString() || body.value("plan").toString().isEmpty())
            throw Refusal{400, QStringLiteral("请选择要购买的套餐。")};
        const QString wanted = body.value("plan").toString();
        const QJsonArray offered = rec.value("plans").toArray();
        if (offered.isEmpty()) throw Refusal{403, QStringLiteral("在线充值暂未开放。")};
        for (const auto &p : offered) {
            const QJsonObject plan = p.toObject();
            if (plan.value("id").toString() == wanted) {
                c.plan = wanted;
                c.planName = plan.value("name").toString();
                c.points = integer(plan.value("points"));
                c.days = integer(plan.value("days"));
                c.cents = integer(plan.value("cents"));
            }
        }
        if (c.plan.isEmpty()) throw Refusal{404, QStringLiteral("套餐不存在或已下架。")};
    } else if (body.contains("points")) {
        const QJsonValue v = body.value("points");
        const double d = v.toDouble();
        if (!v.isDouble() || !(std::abs(d) < 1e15) || d != std::trunc(d))
            throw Refusal{400, QStringLiteral("积分数量须为整数。")};
        const QJsonObject offer = rec.value("custom").toObject();
        if (offer.isEmpty()) throw Refusal{403, QStringLiteral("暂不支持自定义积分。")};
        const qint64 lo = qMax<qint64>(1, integer(offer.value("min")));
        const qint64 hi = integer(offer.value("max"));
        const qint64 points = static_cast<qint64>(d);
        if (points < lo || points > hi)
            throw Refusal{400, QStringLiteral("自定义积分须在 %1 到 %2 之间。").arg(lo).arg(hi)};
        c.points = points;
        c.days = integer(offer.value("days"));
        c.cents = points * integer(offer.value("rateCents"));
        c.planName = rec.value("plan").toString();
        if (c.planName.isEmpty()) c.planName = QStringLiteral("自定义积分");
    } else {
        throw Refusal{400, QStringLiteral("请选择套餐或积分数量。")};
    }
    c.id = QStringLiteral("cs_") + randomHex(12);
    checkouts.insert(c.id, c);
    return QJsonObject{{"url", base + "/checkout/" + c.id}, {"id", c.id}};
}

QJsonObject Ledger::status(const QString &name, const QJsonValue &id) const
{
    if (!id.isString() || id.toString().isEmpty())
        throw Refusal{400, QStringLiteral("缺少支付订单号。")};
    const auto it = checkouts.find(id.toString());
    if (it == checkouts.end() || it->name != name)
        throw Refusal{404, QStringLiteral("支付订单不存在。")};
    if (!it->paid) return QJsonObject{{"paid", false}};
    QJsonObject reply = record(name);
    reply.insert("paid", true);
    reply.insert("message", QStringLiteral("支付成功，积分已到账。"));
    return reply;
}

QJsonObject Ledger::redeem(const QString &name, const QJsonValue &given)
{
    Account &acc = account(name);
    const QString code = given.isString() ? given.toString().trimmed() : QString();
    if (code.isEmpty()) throw Refusal{400, QStringLiteral("请输入兑换码。")};
    const auto it = codes.find(code);
    if (it == codes.end()) throw Refusal{404, QStringLiteral("兑换码无效。")};
    if (it->used) throw Refusal{409, QStringLiteral("兑换码已被使用。")};
    it->used = true;
    credit(acc, it->points, it->days, it->plan, QStringLiteral("兑换码"));
    QJsonObject reply = acc.record;
    reply.insert("message", QStringLiteral("兑换成功，%1 积分已到账。").arg(it->points));
    return reply;
}

void Ledger::credit(Account &a, qint64 points, qint64 days, const QString &plan,
                    const QString &kind)
{
    QJsonObject &r = a.record;
    const qint64 units = points * unitsPerCredit;
    r.insert("credit", integer(r.value("credit")) + units);
    r.insert("total", integer(r.value("total")) + units);
    if (!plan.isEmpty()) r.insert("plan", plan);
    if (days > 0) r.insert("ends", qMax(now(), integer(r.value("ends"))) + days * daySeconds);
    QJsonArray history = r.value("history").toArray();
    history.prepend(QJsonObject{{"kind", kind}, {"model", ""}, {"ts", now()}, {"delta", units}});
    while (history.size() > historyKept)
        history.removeLast();
    r.insert("history", history);
}

bool Ledger::serves(const QString &name, const QString &model) const
{
    const auto it = accounts.find(name);
    if (it == accounts.end() || model.isEmpty()) return false;
    for (const auto &m : it->record.value("models").toArray()) {
        if (m.toObject().value("model").toString() == model) return true;
    }
    return false;
}

QJsonObject Ledger::grant(const QString &name, const QJsonValue &model, const QString &kind)
{
    const QJsonObject rec = account(name).record;
    if (!model.isString() || model.toString().isEmpty())
        throw Refusal{400, QStringLiteral("请指定模型。")};
    if (!serves(name, model.toString()))
        throw Refusal{403, QStringLiteral("当前账户不能使用该模型。")};
    if (integer(rec.value("credit")) <= 0)
        throw Refusal{402, QStringLiteral("积分不足，请先充值。")};
    const qint64 ends = integer(rec.value("ends"));
    if (ends > 0 && ends < now()) throw Refusal{403, QStringLiteral("套餐已到期，请续费后再试。")};
    const QString token = QStringLiteral("lt_") + randomHex(24);
    launches.insert(token, Launch{name, model.toString(), kind});
    return QJsonObject{{"token", token}, {"model", model.toString()}};
}

QJsonObject Ledger::patch(const QString &name, const QJsonObject &members)
{
    auto it = accounts.find(name);
    if (it == accounts.end()) throw Refusal{404, QStringLiteral("账户不存在。")};
    for (auto m = members.begin(); m != members.end(); ++m) {
        if (m.key() == "password") {
            it->hash = digest(m.value().toString(), it->salt);
            continue;
        }
        if (m.key() == "name") continue; // the name is the account's key
        it->record.insert(m.key(), m.value());
    }
    return it->record;
}

std::optional<Ledger::Launch> Ledger::launch(const QString &token) const
{
    const auto it = launches.find(token);
    if (token.isEmpty() || it == launches.end()) return std::nullopt;
    return *it;
}

const Ledger::Checkout *Ledger::findCheckout(const QString &id) const
{
    const auto it = checkouts.find(id);
    return it == checkouts.end() ? nullptr : &*it;
}

bool Ledger::pay(const QString &id)
{
    auto it = checkouts.find(id);
    if (it == checkouts.end()) throw Refusal{404, QStringLiteral("支付订单不存在。")};
    if (it->paid) return false;
    auto acc = accounts.find(it->name);
    if (acc == accounts.end()) throw Refusal{404, QStringLiteral("账户不存在。")};
    it->paid = true;
    credit(*acc, it->points, it->days, it->planName, QStringLiteral("充值"));
    return true;
}

QStringList Ledger::accountLines() const
{
    QStringList lines;
    for (const auto &a : seed.value("accounts").toArray()) {
        const QJsonObject def = a.toObject();
        const auto it = accounts.find(def.value("name").toString());
        if (it == accounts.end()) continue;
        const QJsonObject &r = it->record;
        lines << QStringLiteral("%1 / %2  (积分 %3，套餐 %4)")
                     .arg(def.value("name").toString(), def.value("password").toString())
                     .arg(static_cast<double>(integer(r.value("credit"))) / unitsPerCredit, 0, 'f',
                          2)
                     .arg(r.value("plan").toString().isEmpty() ? QStringLiteral("无")
                                                               : r.value("plan").toString());
    }
    return lines;
}

QStringList Ledger::freeCodes() const
{
    QStringList list;
    for (auto it = codes.begin(); it != codes.end(); ++it) {
        if (!it->used) list << QStringLiteral("%1 (%2 积分)").arg(it.key()).arg(it->points);
    }
    return list;
}
