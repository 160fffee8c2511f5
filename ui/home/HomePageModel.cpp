// Home page figures and actions.
#include "ui/home/HomePageModel.h"

#include "service/API.h"
#include "session/Formats.h"
#include "session/Session.h"
#include "ui/Texts.h"
#include "ui/controls/Type.h"

#include <cmath>

HomePageModel::Fit HomePageModel::fitCredit(qreal cardWidth, const QString &credit,
                                            const QString &percent)
{
    // Beside the figure: "积分" (a caption) and the percentage (semibold), with the row's
    // spacing before and after the flexible space between them.
    const qreal beside =
        Type::advance(Texts::Ui::credits, Type::face(Type::caption())) +
        Type::advance(percent, Type::face(Type::creditPercent(), QFont::DemiBold)) +
        3 * Type::creditSpacing();
    const qreal room = std::max<qreal>(0, cardWidth - 2 * Type::cardPadding() - beside);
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
        return Texts::Ui::readyGreeting;
    case Standing::Ended:
        return Texts::Ui::expiredGreeting;
    case Standing::SpentOut:
        return Texts::Ui::emptyGreeting;
    case Standing::New:
        break;
    }
    return Texts::Ui::newGreeting;
}

QString HomePageModel::pillSymbol() const
{
    return usable() ? QStringLiteral("check-circle") : QStringLiteral("clock");
}

QString HomePageModel::pillText() const
{
    switch (standing()) {
    case Standing::Ready:
        return Texts::Ui::readyPill.arg(s->models().size());
    case Standing::Ended:
        return Texts::Ui::expiredPill;
    case Standing::SpentOut:
        return Texts::Ui::emptyPill;
    case Standing::New:
        break;
    }
    return Texts::Ui::newPill;
}

QString HomePageModel::mainText() const
{
    return usable() ? Texts::Ui::launch : Texts::Ui::redeemQuota;
}

QString HomePageModel::mainSymbol() const
{
    return usable() ? QStringLiteral("arrow-up-right") : QStringLiteral("sparkles");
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
    return Texts::Ui::totalPrefix + s->amount(s->me().n(QStringLiteral("total"))) +
           Texts::Ui::creditsSuffix;
}

QString HomePageModel::plan() const
{
    const QString name = s ? s->me().s(QStringLiteral("plan")) : QString();
    return name.isEmpty() ? Texts::Ui::noPlan : name;
}

bool HomePageModel::modelCard() const
{
    return s && !s->model().isEmpty() && !s->models().isEmpty();
}

QString HomePageModel::modelLine() const
{
    return Texts::Ui::defaultModel + (s ? s->title() : QString());
}

QString HomePageModel::note() const
{
    if (!s) return QString();
    const Json &me = s->me();
    const qint64 held = me.n(QStringLiteral("held"));
    const qint64 queued = me.n(QStringLiteral("queued"));
    const qint64 legacy = me.n(QStringLiteral("legacy"));
    if (held <= 0 && queued <= 0 && legacy <= 0) return QString();
    return Texts::Ui::heldPrefix + s->amount(held) + Texts::Ui::queuedPrefix +
           QString::number(queued) + Texts::Ui::legacyPrefix + s->amount(legacy) +
           Texts::Ui::creditsSuffix;
}

void HomePageModel::go()
{
    if (!s) return;
    if (s->usable())
        s->launch().runDesktop();
    else
        s->setPage(Session::Page::Wallet);
}

void HomePageModel::wallet()
{
    if (s) s->setPage(Session::Page::Wallet);
}

void HomePageModel::askTest()
{
    if (s && s->usable()) s->launch().setTesting(true);
}

void HomePageModel::original()
{
    if (s) s->launch().launchOriginal();
}
