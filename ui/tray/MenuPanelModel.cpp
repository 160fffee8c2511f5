// The menu panel's figures.
#include "ui/tray/MenuPanelModel.h"
#include "ui/Texts.h"

#include "session/Formats.h"
#include "session/Recent.h"
#include "session/Session.h"
#include "session/Usage.h"
#include "ui/controls/Type.h"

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
    if (value) reread();
}

void MenuPanelModel::follow(Session &session)
{
    connect(&session, &Session::meChanged, this, &MenuPanelModel::changed);
    connect(&session.walletForm(), &WalletForm::codeChanged, this, &MenuPanelModel::changed);
    connect(&session, &Session::ledgerChanged, this, &MenuPanelModel::changed);
    // A launch puts its folder first; another account has folders of its own.
    connect(&session.launch().recent(), &Recent::changed, this, &MenuPanelModel::reread);
    connect(&session, &Session::meChanged, this, &MenuPanelModel::reread);
    connect(&session, &Session::signedChanged, this, &MenuPanelModel::reread);
}

void MenuPanelModel::sessionSet()
{
    emit sessionChanged();
    emit changed();
    reread();
}

void MenuPanelModel::reread()
{
    const QStringList folders = s && s->isSigned() ? s->launch().recentFolders() : QStringList();
    const QString first = folders.isEmpty() ? QString() : folders.first();
    if (first == latest) return;
    latest = first;
    emit recentChanged();
}

QString MenuPanelModel::recentText(const QString &folder, qreal room)
{
    // A menu line of its own: a name's line breaks would break it, and a long one would push
    // the panel and the host's menu wide.
    constexpr qsizetype most = 24;
    const QString whole = Recent::name(folder).replace(u'\n', u' ');
    const auto cut = [&whole](qsizetype keep) {
        const QString name = whole.size() <= keep
                                 ? whole
                                 : whole.left(keep / 2) + u'…' + whole.right(keep - keep / 2);
        return Texts::Ui::recentTerminal.arg(name);
    };
    qsizetype keep = whole.size() <= most ? whole.size() : most - 1;
    QString text = cut(keep);
    if (room <= 0) return text;
    const QFont face = Type::face(12, QFont::DemiBold);
    while (keep > 1 && Type::advance(text, face) > room)
        text = cut(--keep);
    return text;
}

QString MenuPanelModel::recent() const
{
    return latest.isEmpty() ? QString() : recentText(latest, recentRoom);
}

void MenuPanelModel::openRecent()
{
    if (s && s->usable() && !latest.isEmpty()) s->launch().terminalIn(latest);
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
