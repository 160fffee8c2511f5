// What the wallet page shows, worked out from the session: the plan tiles, the custom tile with its
// live price and button rules, the plan notes and the rate table. The rules are static functions
// of the account record, so that tests reach them without a window; the object hands their results
// to the page, which only lays them out, and carries the page's actions to the session.
#pragma once

#include "service/Json.h"
#include "ui/ViewModel.h"
#include "ui/wallet/Rows.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class WalletPageModel : public QObject, public ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    // Plans are on sale; without them online recharge is closed.
    Q_PROPERTY(bool open READ open NOTIFY changed)
    // One row per plan tile: name, points, days, price, selected, action, pressable.
    Q_PROPERTY(Rows *plans READ plans CONSTANT)
    // The custom tile shows: plans are on sale and the record offers a custom number of credits.
    Q_PROPERTY(bool custom READ custom NOTIFY changed)
    // The waiting strip shows: plans are on sale and a checkout is being watched.
    Q_PROPERTY(bool strip READ strip NOTIFY changed)
    // The custom tile: selected, note, placeholder, price, priced, action, pressable.
    Q_PROPERTY(QVariantMap customTile READ customTile NOTIFY customChanged)
    // The five fixed plan-note lines: name, quota.
    Q_PROPERTY(QVariantList notes READ notes CONSTANT)
    // Labels of the rate table's price columns.
    Q_PROPERTY(QStringList columns READ columns CONSTANT)
    // One row per model of the rate table: name, modelId, cells (each: charge, official).
    Q_PROPERTY(Rows *rates READ rates CONSTANT)
    Q_PROPERTY(QString footnote READ footnote NOTIFY changed)
    // "确认兑换" can be pressed: the code field holds any character, spaces included.
    Q_PROPERTY(bool redeemable READ redeemable NOTIFY redeemableChanged)

public:
    explicit WalletPageModel(QObject *parent = nullptr);

    bool open() const;
    Rows *plans() const { return tiles; }
    bool custom() const;
    bool strip() const;
    QVariantMap customTile() const { return customFace; }
    static QVariantList notes();
    static QStringList columns();
    Rows *rates() const { return rows; }
    QString footnote() const;
    bool redeemable() const;

    // The rules, from the record's parts.
    static bool planSelected(bool paying, const QString &payPlan, const Json &plan);
    static bool customSelected(bool paying, const QString &payPlan);
    static qint64 effectiveMin(const Json &custom);
    static qint64 effectiveMax(const Json &custom);
    // Fen per credit, at least 1; also the rate of the rate table.
    static qint64 effectiveRate(const Json &custom);
    static qint64 effectiveDays(const Json &custom);
    // The typed number (Formats::typedNumber) lies within the effective bounds.
    static bool customValid(const Json &custom, const QString &text);
    // The custom price in fen: none when the entry is not valid or when the product of the typed
    // number and the rate does not fit in 64 bits.
    static std::optional<qint64> customFen(const Json &custom, const QString &text);
    // Yuan per US dollar of the record's rates, 7.2 unless above 0.
    static double exchangeRate(const Json &me);

    // What a plan tile and the custom tile show and whether their buttons can be pressed.
    static QVariantMap planCard(const Json &plan, bool paying, const QString &payPlan);
    static QVariantMap customCard(const Json &custom, bool paying, const QString &payPlan,
                                  const QString &typed);
    // One price cell of the rate table, its two lines: the charge in credits and yuan, and the
    // upstream list price.
    static QString chargeText(const Json &model, const QString &key, qint64 rate);
    static QString officialText(const Json &model, const QString &key, double fx);
    static QVariantMap rateRow(const Json &model, double fx, qint64 rate);
    static QString footnoteText(qint64 rate, double fx);

    // The page's controls.
    Q_INVOKABLE void buy(int index); // a plan tile's button: buys, or reopens its checkout
    Q_INVOKABLE void buyCustom();    // the custom tile's button
    Q_INVOKABLE void refresh();      // "刷新额度"
    Q_INVOKABLE void reopen();       // "重新打开支付页面"
    Q_INVOKABLE void cancel();       // "取消支付"
    Q_INVOKABLE void redeem();       // "确认兑换"

signals:
    void sessionChanged();
    void changed();
    void customChanged();
    void redeemableChanged();

private:
    void follow(Session &session) override;
    void sessionSet() override;
    void update();
    void updateCustom();

    Rows *tiles;
    Rows *rows;
    QVariantMap customFace;
};
