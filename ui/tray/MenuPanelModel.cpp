// The menu panel's figures.
#include "ui/tray/MenuPanelModel.h"
#include "ui/Texts.h"

#include "session/Formats.h"
#include "session/Session.h"
#include "session/Usage.h"

#include <QDateTime>
#include <QTimeZone>

MenuPanelModel::MenuPanelModel(QObject *parent) : QObject(parent), ViewModel(this)
{
    connect(&day, &Today::turned, this, &MenuPanelModel::changed);
}

void MenuPanelModel::setShown(bool value)
{
    if (value == day.shown()) return;
    day.setShown(value);
    emit shownChanged();
}

void MenuPanelModel::follow(Session &session)
{
    connect(&session, &Session::meChanged, this, &MenuPanelModel::changed);
    connect(&session.walletForm(), &WalletForm::codeChanged, this, &MenuPanelModel::changed);
    connect(&session, &Session::ledgerChanged, this, &MenuPanelModel::changed);
}

void MenuPanelModel::sessionSet()
{
    emit sessionChanged();
    emit changed();
}

QString MenuPanelModel::percent() const
{
    return s ? Formats::roundedPercent(s->ratio()) : QString();
}

QString MenuPanelModel::plan() const
{
    if (!s) return {};
    const QString name = s->me().s(QStringLiteral("plan"));
    return name.isEmpty() ? Texts::Ui::noPlan : name;
}

QString MenuPanelModel::credits() const
{
    if (!s) return {};
    const Json &me = s->me();
    return s->amount(me.n(QStringLiteral("credit"))) + QStringLiteral(" / ") +
           s->amount(me.n(QStringLiteral("total")));
}

QString MenuPanelModel::held() const
{
    if (!s) return {};
    const qint64 held = s->me().n(QStringLiteral("held"));
    return held > 0 ? s->amount(held) + Texts::Ui::heldSuffix : QString();
}

QString MenuPanelModel::queued() const
{
    if (!s) return {};
    const Json &me = s->me();
    const qint64 queued = me.n(QStringLiteral("queued"));
    const qint64 legacy = me.n(QStringLiteral("legacy"));
    if (queued <= 0 && legacy <= 0) return {};
    return Texts::Ui::queued + QString::number(queued) + Texts::Ui::legacyPrefix +
           s->amount(legacy) + Texts::Ui::creditsSuffix;
}

QString MenuPanelModel::today() const
{
    if (!s) return {};
    const Usage::Sum spent =
        Usage::today(s->ledger().entries(), QDateTime::currentSecsSinceEpoch(), Today::zone());
    return Texts::Ui::todaySpent + Usage::amount(spent) + Texts::Ui::creditsSuffix;
}

bool MenuPanelModel::plans() const
{
    return s && !s->me().rows(QStringLiteral("plans")).isEmpty();
}

bool MenuPanelModel::redeemable() const
{
    return s && !s->walletForm().code().trimmed().isEmpty();
}
