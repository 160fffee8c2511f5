// Home page figures and actions.
#include "ui/home/HomePageModel.h"

#include "service/API.h"
#include "session/Formats.h"
#include "session/Session.h"
#include "ui/controls/Type.h"

#include <cmath>

HomePageModel::Fit HomePageModel::fitCredit(qreal cardWidth, const QString &credit,
                                            const QString &percent)
{
    // Beside the figure: "积分" (11, regular) and the percentage (12, semibold), with the row's
    // spacing before and after the flexible space between them.
    const qreal beside = Type::advance(QStringLiteral("积分"), Type::face(11)) +
                         Type::advance(percent, Type::face(12, QFont::DemiBold)) + 3 * rowSpacing;
    const qreal room = std::max<qreal>(0, cardWidth - 2 * cardPadding - beside);
    for (int size = creditDesignSize; size >= creditFloor; --size) {
        const qreal width = std::ceil(Type::advance(credit, Type::face(size, QFont::Bold)));
        if (width <= room) return {size, width, false};
    }
    return {creditFloor, std::floor(room), true};
}

HomePageModel::HomePageModel(QObject *parent) : QObject(parent), ViewModel(this)
{
    connect(this, &HomePageModel::changed, this, &HomePageModel::refit);
}

void HomePageModel::setCardWidth(qreal value)
{
    if (value == card) return;
    card = value;
    refit();
}

void HomePageModel::refit()
{
    const Fit next = fitCredit(card, credit(), percent());
    if (next.size == fit.size && next.width == fit.width && next.cut == fit.cut) return;
    fit = next;
    emit fitChanged();
}

void HomePageModel::follow(Session &session)
{
    connect(&session, &Session::meChanged, this, &HomePageModel::changed);
    // The period's end turns the page without a new record.
    connect(&session, &Session::usableChanged, this, &HomePageModel::changed);
}

void HomePageModel::sessionSet()
{
    emit sessionChanged();
    emit changed();
}

bool HomePageModel::usable() const
{
    return s && s->usable();
}

HomePageModel::Standing HomePageModel::standing() const
{
    if (!s) return Standing::New;
    if (s->usable()) return Standing::Ready;
    if (s->ended()) return Standing::Ended;
    if (API::granted(s->me()) && s->me().n(QStringLiteral("credit")) <= 0)
        return Standing::SpentOut;
    return Standing::New;
}

QString HomePageModel::greeting() const
{
    switch (standing()) {
    case Standing::Ready:
        return QStringLiteral("你的 AI 工作空间已就绪。\n选择喜欢的方式，开始下一次创造。");
    case Standing::Ended:
        return QStringLiteral("套餐已到期。\n续费后，你的 AI 工作空间随时继续。");
    case Standing::SpentOut:
        return QStringLiteral("本期积分已用完。\n兑换或充值积分，继续下一次创造。");
    case Standing::New:
        break;
    }
    return QStringLiteral("从一个好想法开始。\n兑换积分额度，开启你的 AI 工作空间。");
}

QString HomePageModel::pillSymbol() const
{
    return usable() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("clock");
}

QString HomePageModel::pillText() const
{
    switch (standing()) {
    case Standing::Ready:
        return QStringLiteral("授权就绪 · %1 个可用模型").arg(s->models().size());
    case Standing::Ended:
        return QStringLiteral("套餐已到期 · 续费后可用");
    case Standing::SpentOut:
        return QStringLiteral("积分已用完 · 兑换或充值后可用");
    case Standing::New:
        break;
    }
    return QStringLiteral("尚未兑换积分");
}

QString HomePageModel::mainText() const
{
    return usable() ? QStringLiteral("启动 Codex") : QStringLiteral("兑换积分额度");
}

QString HomePageModel::mainSymbol() const
{
    return usable() ? QStringLiteral("arrow.up.right") : QStringLiteral("sparkles");
}

QString HomePageModel::credit() const
{
    return s ? s->amount(s->me().n(QStringLiteral("credit"))) : QString();
}

QString HomePageModel::percent() const
{
    if (!s) return QString();
    return Formats::truncatedPercent(s->me().n(QStringLiteral("credit")),
                                     s->me().n(QStringLiteral("total")));
}

QString HomePageModel::total() const
{
    if (!s) return QString();
    return QStringLiteral("总额度 ") + s->amount(s->me().n(QStringLiteral("total"))) +
           QStringLiteral(" 积分");
}

QString HomePageModel::plan() const
{
    const QString name = s ? s->me().s(QStringLiteral("plan")) : QString();
    return name.isEmpty() ? QStringLiteral("尚未开通") : name;
}

bool HomePageModel::modelCard() const
{
    return s && !s->model().isEmpty() && !s->models().isEmpty();
}

QString HomePageModel::modelLine() const
{
    return QStringLiteral("默认模型 · ") + (s ? s->title() : QString());
}

QString HomePageModel::note() const
{
    if (!s) return QString();
    const Json &me = s->me();
    const qint64 held = me.n(QStringLiteral("held"));
    const qint64 queued = me.n(QStringLiteral("queued"));
    const qint64 legacy = me.n(QStringLiteral("legacy"));
    if (held <= 0 && queued <= 0 && legacy <= 0) return QString();
    return QStringLiteral("结算中 ") + s->amount(held) + QStringLiteral(" 积分 · 待生效 ") +
           QString::number(queued) + QStringLiteral(" 期 · 历史额度 ") + s->amount(legacy) +
           QStringLiteral(" 积分");
}

void HomePageModel::go()
{
    if (!s) return;
    if (s->usable())
        s->runStart();
    else
        s->setPage(1);
}

void HomePageModel::wallet()
{
    if (s) s->setPage(1);
}

void HomePageModel::askTest()
{
    if (s && s->usable()) s->setTesting(true);
}

void HomePageModel::original()
{
    if (s) s->launchOriginal();
}
