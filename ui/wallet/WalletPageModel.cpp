// Wallet page figures, rules and actions.
#include "ui/wallet/WalletPageModel.h"

#include "session/Formats.h"
#include "session/Session.h"

#include <algorithm>

namespace {

const QString marker = QStringLiteral("custom");
const QString goOn = QStringLiteral("继续支付");
const QString buyNow = QStringLiteral("立即充值");

// Rate-table columns: label shown, key of "charges" and "official".
struct Column
{
    QString label;
    QString key;
};

const QList<Column> &table()
{
    static const QList<Column> list = {
        {QStringLiteral("输入"), QStringLiteral("input")},
        {QStringLiteral("输出"), QStringLiteral("output")},
        {QStringLiteral("缓存读取"), QStringLiteral("read")},
        {QStringLiteral("缓存短写"), QStringLiteral("short")},
        {QStringLiteral("缓存长写"), QStringLiteral("long")},
    };
    return list;
}

} // namespace

WalletPageModel::WalletPageModel(QObject *parent)
    : QObject(parent), ViewModel(this),
      tiles(new Rows({QStringLiteral("name"), QStringLiteral("points"), QStringLiteral("days"),
                      QStringLiteral("price"), QStringLiteral("selected"), QStringLiteral("action"),
                      QStringLiteral("pressable")},
                     this)),
      rows(new Rows({QStringLiteral("name"), QStringLiteral("modelId"), QStringLiteral("cells")},
                    this))
{
}

void WalletPageModel::follow(Session &session)
{
    connect(&session, &Session::meChanged, this, &WalletPageModel::update);
    connect(&session.payment(), &PaymentFlow::paymentChanged, this, &WalletPageModel::update);
    connect(&session.walletForm(), &WalletForm::customPointsChanged, this,
            &WalletPageModel::updateCustom);
    connect(&session.walletForm(), &WalletForm::codeChanged, this,
            &WalletPageModel::redeemableChanged);
}

void WalletPageModel::sessionSet()
{
    emit sessionChanged();
    emit redeemableChanged();
    update();
}

void WalletPageModel::update()
{
    QVariantList plans;
    QVariantList models;
    if (s) {
        for (const Json &plan : s->me().rows(QStringLiteral("plans")))
            plans.append(planCard(plan, s->payment().paying(), s->payment().payPlan()));
        const double fx = exchangeRate(s->me());
        const qint64 rate = effectiveRate(s->me().obj(QStringLiteral("custom")));
        for (const Json &model : s->models())
            models.append(rateRow(model, fx, rate));
    }
    tiles->replace(plans);
    rows->replace(models);
    emit changed();
    updateCustom();
}

void WalletPageModel::updateCustom()
{
    const QVariantMap face =
        s ? customCard(s->me().obj(QStringLiteral("custom")), s->payment().paying(),
                       s->payment().payPlan(), s->walletForm().customPoints())
          : QVariantMap();
    if (face == customFace) return;
    customFace = face;
    emit customChanged();
}

bool WalletPageModel::open() const
{
    return s && !s->me().rows(QStringLiteral("plans")).isEmpty();
}

bool WalletPageModel::custom() const
{
    return open() && !s->me().obj(QStringLiteral("custom")).isEmpty();
}

bool WalletPageModel::strip() const
{
    return open() && s->payment().paying();
}

QVariantList WalletPageModel::notes()
{
    auto line = [](const QString &name, const QString &quota) {
        return QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("quota"), quota}};
    };
    // Fixed texts: they describe the plans as sold, whatever the relay offers today.
    return {
        line(QStringLiteral("体验版"), QStringLiteral("1,000 积分 / 7 天")),
        line(QStringLiteral("标准版"), QStringLiteral("5,000 积分 / 30 天")),
        line(QStringLiteral("专业版"), QStringLiteral("11,000 积分 / 30 天")),
        line(QStringLiteral("旗舰版"), QStringLiteral("24,000 积分 / 30 天")),
        line(QStringLiteral("自定义"), QStringLiteral("100 – 1,000,000 积分 / 30 天")),
    };
}

QStringList WalletPageModel::columns()
{
    QStringList labels;
    for (const Column &column : table())
        labels.append(column.label);
    return labels;
}

QString WalletPageModel::footnote() const
{
    if (!s) return QString();
    return footnoteText(effectiveRate(s->me().obj(QStringLiteral("custom"))),
                        exchangeRate(s->me()));
}

bool WalletPageModel::redeemable() const
{
    return s && !s->walletForm().code().isEmpty();
}

// Rules

bool WalletPageModel::planSelected(bool paying, const QString &payPlan, const Json &plan)
{
    return paying && payPlan == plan.s(QStringLiteral("id"));
}

bool WalletPageModel::customSelected(bool paying, const QString &payPlan)
{
    return paying && payPlan == marker;
}

qint64 WalletPageModel::effectiveMin(const Json &custom)
{
    return std::max<qint64>(1, custom.n(QStringLiteral("min")));
}

qint64 WalletPageModel::effectiveMax(const Json &custom)
{
    return std::max(effectiveMin(custom), custom.n(QStringLiteral("max")));
}

qint64 WalletPageModel::effectiveRate(const Json &custom)
{
    return std::max<qint64>(1, custom.n(QStringLiteral("rateCents")));
}

qint64 WalletPageModel::effectiveDays(const Json &custom)
{
    return std::max<qint64>(1, custom.n(QStringLiteral("days")));
}

bool WalletPageModel::customValid(const Json &custom, const QString &text)
{
    const std::optional<qint64> number = Formats::typedNumber(text);
    return number && *number >= effectiveMin(custom) && *number <= effectiveMax(custom);
}

std::optional<qint64> WalletPageModel::customFen(const Json &custom, const QString &text)
{
    if (!customValid(custom, text)) return std::nullopt;
    // Both factors come from outside (the user and the relay): a product beyond 64 bits has no
    // price to show.
    qint64 fen = 0;
    if (__builtin_mul_overflow(*Formats::typedNumber(text), effectiveRate(custom), &fen))
        return std::nullopt;
    return fen;
}

double WalletPageModel::exchangeRate(const Json &me)
{
    const double fx = me.obj(QStringLiteral("rates")).d(QStringLiteral("fx"));
    return fx > 0 ? fx : 7.2;
}

QVariantMap WalletPageModel::planCard(const Json &plan, bool paying, const QString &payPlan)
{
    const bool selected = planSelected(paying, payPlan, plan);
    return {
        {QStringLiteral("name"), plan.s(QStringLiteral("name"))},
        {QStringLiteral("points"),
         Formats::grouped(plan.n(QStringLiteral("points"))) + QStringLiteral(" 积分")},
        {QStringLiteral("days"), QStringLiteral("有效期 ") +
                                     Formats::plain(plan.n(QStringLiteral("days"))) +
                                     QStringLiteral(" 天")},
        {QStringLiteral("price"), Formats::yuan(plan.n(QStringLiteral("cents")))},
        {QStringLiteral("selected"), selected},
        {QStringLiteral("action"), selected ? goOn : buyNow},
        {QStringLiteral("pressable"), !paying || selected},
    };
}

QVariantMap WalletPageModel::customCard(const Json &custom, bool paying, const QString &payPlan,
                                        const QString &typed)
{
    const bool selected = customSelected(paying, payPlan);
    const std::optional<qint64> fen = customFen(custom, typed);
    return {
        {QStringLiteral("selected"), selected},
        {QStringLiteral("note"),
         QStringLiteral("按需输入积分数量 · 有效期 ") + Formats::plain(effectiveDays(custom)) +
             QStringLiteral(" 天 · ") + Formats::yuan(effectiveRate(custom)) +
             QStringLiteral(" / 积分")},
        {QStringLiteral("placeholder"),
         QStringLiteral("输入 ") + Formats::grouped(effectiveMin(custom)) + QStringLiteral("–") +
             Formats::grouped(effectiveMax(custom)) + QStringLiteral(" 的整数")},
        {QStringLiteral("price"), fen ? Formats::yuan(*fen) : QStringLiteral("—")},
        {QStringLiteral("priced"), fen.has_value()},
        {QStringLiteral("action"), selected ? goOn : buyNow},
        // Disabled while another checkout is open, or, unselected, while there is no price.
        {QStringLiteral("pressable"), selected || (!paying && fen.has_value())},
    };
}

QString WalletPageModel::chargeText(const Json &model, const QString &key, qint64 rate)
{
    const double charge = model.obj(QStringLiteral("charges")).d(key);
    return Formats::fourDecimal(charge) + QStringLiteral("积分 / ¥") +
           Formats::twoDecimal(charge * double(rate) / 100.0);
}

QString WalletPageModel::officialText(const Json &model, const QString &key, double fx)
{
    const Json official = model.obj(QStringLiteral("official"));
    if (official.isEmpty()) return QStringLiteral("官方 —");
    return QStringLiteral("官方 ¥") + Formats::twoDecimal(official.d(key) * fx);
}

QVariantMap WalletPageModel::rateRow(const Json &model, double fx, qint64 rate)
{
    QVariantList cells;
    for (const Column &column : table()) {
        cells.append(
            QVariantMap{{QStringLiteral("charge"), chargeText(model, column.key, rate)},
                        {QStringLiteral("official"), officialText(model, column.key, fx)}});
    }
    return {
        {QStringLiteral("name"), model.s(QStringLiteral("displayName"))},
        {QStringLiteral("modelId"), model.s(QStringLiteral("model"))},
        {QStringLiteral("cells"), cells},
    };
}

QString WalletPageModel::footnoteText(qint64 rate, double fx)
{
    return QStringLiteral("积分价 = 每百万 Token 消耗积分，并按 ") + Formats::yuan(rate) +
           QStringLiteral("/积分 折算人民币；官方原价 = 上游公开价（美元）× 汇率 ") +
           Formats::sixFixed(fx) + QStringLiteral("。");
}

// Actions

void WalletPageModel::buy(int index)
{
    if (!s) return;
    const QList<Json> plans = s->me().rows(QStringLiteral("plans"));
    if (index < 0 || index >= plans.size()) return;
    const Json &plan = plans.at(index);
    PaymentFlow &payment = s->payment();
    if (planSelected(payment.paying(), payment.payPlan(), plan))
        payment.reopenPayment();
    else
        payment.recharge(plan);
}

void WalletPageModel::buyCustom()
{
    if (!s) return;
    PaymentFlow &payment = s->payment();
    if (customSelected(payment.paying(), payment.payPlan()))
        payment.reopenPayment();
    else
        s->walletForm().rechargeCustom();
}

void WalletPageModel::refresh()
{
    if (s) s->runRefresh();
}

void WalletPageModel::reopen()
{
    if (s) s->payment().reopenPayment();
}

void WalletPageModel::cancel()
{
    if (s) s->payment().cancelPayment();
}

void WalletPageModel::redeem()
{
    if (s) s->walletForm().redeem();
}
