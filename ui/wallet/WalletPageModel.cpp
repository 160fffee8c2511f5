// Wallet page figures, rules and actions.
#include "ui/wallet/WalletPageModel.h"
#include "ui/Texts.h"

#include "session/Formats.h"
#include "session/Session.h"

#include <algorithm>

namespace {

const QString marker = QStringLiteral("custom");
const QString goOn = Texts::Ui::goOn;
const QString buyNow = Texts::Ui::buyNow;

// Rate-table columns: label shown, key of "charges" and "official".
struct Column
{
    QString label;
    QString key;
};

const QList<Column> &table()
{
    static const QList<Column> list = {
        {Texts::Ui::columnInput, QStringLiteral("input")},
        {Texts::Ui::columnOutput, QStringLiteral("output")},
        {Texts::Ui::columnRead, QStringLiteral("read")},
        {Texts::Ui::columnShort, QStringLiteral("short")},
        {Texts::Ui::columnLong, QStringLiteral("long")},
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
        line(Texts::Ui::trialPlan, Texts::Ui::trialQuota),
        line(Texts::Ui::standardPlan, Texts::Ui::standardQuota),
        line(Texts::Ui::proPlan, Texts::Ui::proQuota),
        line(Texts::Ui::flagshipPlan, Texts::Ui::flagshipQuota),
        line(Texts::Ui::customPlan, Texts::Ui::customQuota),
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
         Formats::grouped(plan.n(QStringLiteral("points"))) + Texts::Ui::creditsSuffix},
        {QStringLiteral("days"), Texts::Ui::validityPrefix +
                                     Formats::plain(plan.n(QStringLiteral("days"))) +
                                     Texts::Ui::daysSuffix},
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
        {QStringLiteral("note"), Texts::Ui::customNote + Formats::plain(effectiveDays(custom)) +
                                     Texts::Ui::customNoteDays +
                                     Formats::yuan(effectiveRate(custom)) + Texts::Ui::perCredit},
        {QStringLiteral("placeholder"),
         Texts::Ui::customInput + Formats::grouped(effectiveMin(custom)) + Texts::Ui::rangeDash +
             Formats::grouped(effectiveMax(custom)) + Texts::Ui::customInputEnd},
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
    return Formats::fourDecimal(charge) + Texts::Ui::chargeJoin +
           Formats::twoDecimal(charge * double(rate) / 100.0);
}

QString WalletPageModel::officialText(const Json &model, const QString &key, double fx)
{
    const Json official = model.obj(QStringLiteral("official"));
    if (official.isEmpty()) return Texts::Ui::officialNone;
    return Texts::Ui::officialPrefix + Formats::twoDecimal(official.d(key) * fx);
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
    return Texts::Ui::footnote + Formats::yuan(rate) + Texts::Ui::footnoteRate +
           Formats::sixFixed(fx) + Texts::Ui::fullStop;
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
