// The menu panel's figures.
#include "ui/tray/MenuPanelModel.h"

#include "session/Formats.h"
#include "session/Session.h"

Panel::Panel(QObject *parent) : QObject(parent) {}

QObject *Panel::session() const
{
    return s;
}

void Panel::setSession(QObject *value)
{
    auto *next = qobject_cast<Session *>(value);
    if (next == s) return;
    if (s) disconnect(s, nullptr, this, nullptr);
    s = next;
    if (s) {
        connect(s, &Session::meChanged, this, &Panel::changed);
        connect(s, &Session::codeChanged, this, &Panel::changed);
    }
    emit sessionChanged();
    emit changed();
}

QString Panel::percent() const
{
    return s ? Formats::roundedPercent(s->ratio()) : QString();
}

QString Panel::plan() const
{
    if (!s) return {};
    const QString name = s->me().s(QStringLiteral("plan"));
    return name.isEmpty() ? QStringLiteral("尚未开通") : name;
}

QString Panel::credits() const
{
    if (!s) return {};
    const Json &me = s->me();
    return s->amount(me.n(QStringLiteral("credit"))) + QStringLiteral(" / ") +
           s->amount(me.n(QStringLiteral("total")));
}

QString Panel::held() const
{
    if (!s) return {};
    const qint64 held = s->me().n(QStringLiteral("held"));
    return held > 0 ? s->amount(held) + QStringLiteral(" 积分正在结算中") : QString();
}

QString Panel::queued() const
{
    if (!s) return {};
    const Json &me = s->me();
    const qint64 queued = me.n(QStringLiteral("queued"));
    const qint64 legacy = me.n(QStringLiteral("legacy"));
    if (queued <= 0 && legacy <= 0) return {};
    return QStringLiteral("待生效 ") + QString::number(queued) + QStringLiteral(" 期 · 历史额度 ") +
           s->amount(legacy) + QStringLiteral(" 积分");
}

bool Panel::plans() const
{
    return s && !s->me().rows(QStringLiteral("plans")).isEmpty();
}

bool Panel::redeemable() const
{
    return s && !s->code().trimmed().isEmpty();
}
