// The session's state, its action wrapper, refresh and credit poll, sign-in, redeem and sign-out.
// The payment and the launch flows are in PaymentFlow.cpp and LaunchFlow.cpp.
//
// Every flow is a coroutine on the main thread that checks its Era after each wait. The poll and
// the watcher each run in a Loop, whose scope ends when they are replaced or stopped. The relay
// requests a flow waits on are tied to its era's scope object, whose end aborts them: nothing
// sent for an account that signed out, or by a poll that stopped, runs on.
#include "session/Session.h"

#include "launcher/Files.h"
#include "launcher/Launcher.h"
#include "service/API.h"
#include "service/Gateway.h"
#include "service/Issue.h"
#include "session/Failure.h"
#include "session/Formats.h"
#include "session/Settings.h"
#include "session/Texts.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>

namespace {

// The ledger as the notices of a failed save name it.
const QString ledgerName = Texts::Session::ledgerFile;

// Awaits a relay request and keeps its reply in `out`.
QCoro::Task<> into(QCoro::Task<Json> request, Json &out)
{
    out = co_await std::move(request);
}

} // namespace

const QString Session::logoutMessage = Texts::Session::logoutMessage;
const QString Session::logoutDetail = Texts::Session::logoutDetail;
const QStringList Session::logoutButtons = {Texts::Session::logoutConfirm,
                                            Texts::Session::logoutCancel};

Session::Session(const QString &base, Durations durations, QObject *parent)
    : QObject(parent), gateway(new Gateway(base, this)), pace(durations),
      generation(new QObject(this))
{
    m_ledger.written = [this](int code) {
        unsaved(ledgerName, code ? Launcher::Files::unsaved(code, ledgerName) : QString());
    };
    periodEnd.setSingleShot(true);
    periodEnd.setTimerType(Qt::PreciseTimer);
    connect(&periodEnd, &QTimer::timeout, this, &Session::watchPeriodEnd);
    m_launch.dropPending();
    m_keep = new Keep(*this, pace.poll);
}

Session::~Session()
{
    // Flows still suspended find the session gone when they resume; wake the sleeping ones now.
    ++epoch;
    poll.stop();
    m_payment.watcher.stop();
}

std::unique_ptr<Session> Session::fromSettings(QObject *parent)
{
    return std::make_unique<Session>(Settings::relayEndpoint(), Durations{}, parent);
}

// Fields

QString Session::notice() const
{
    QString text = m_notice;
    for (const QString &line : m_unsaved) {
        if (!text.isEmpty() && !text.endsWith(u'。') && !text.endsWith(u'！')) text += u'。';
        text += line;
    }
    return text;
}

void Session::unsaved(const QString &what, const QString &notice)
{
    if (m_unsaved.value(what) == notice) return;
    const bool failedBefore = failed();
    if (notice.isEmpty())
        m_unsaved.remove(what);
    else
        m_unsaved.insert(what, notice);
    emit noticeChanged();
    if (failed() != failedBefore) emit failedChanged();
}

void Session::setFailed(bool value)
{
    if (m_failed == value) return;
    const bool before = failed();
    m_failed = value;
    if (failed() != before) emit failedChanged();
}

void Session::take(const Json &record)
{
    if (m_me == record) return;
    keepHistory(record);
    setMe(record);
}

void Session::keepHistory(const Json &record)
{
    // Each account record brings the relay's latest entries: the ledger keeps what is new.
    if (record.isEmpty()) return;
    const quint64 before = m_ledger.revision();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    m_ledger.open(Launcher::profile(gateway->base(), Account::id(record)), now);
    if (QString aside = m_ledger.takeAside(); !aside.isEmpty()) {
        // Where the user finds it, in the short form of a path under the home folder.
        const QString home = QDir::homePath() + u'/';
        if (aside.startsWith(home)) aside = QStringLiteral("~/") + aside.mid(home.size());
        setNotice(Texts::Session::ledgerAside + aside + Texts::Session::ledgerAsideEnd);
    }
    m_ledger.take(API::history(record), now);
    if (m_ledger.revision() != before) emit ledgerChanged();
}

void Session::setMe(const Json &value)
{
    if (m_me == value) return;
    m_me = value;
    emit meChanged();
    wasEnded = ended();
    emit usableChanged();
    watchPeriodEnd();
}

void Session::watchPeriodEnd()
{
    const bool now = ended();
    if (now != wasEnded) {
        wasEnded = now;
        emit usableChanged();
    }
    periodEnd.stop();
    if (now) return;
    if (const std::optional<qint64> wait = Account::untilEndWake(m_me)) periodEnd.start(int(*wait));
}

QString Session::profile() const
{
    return Launcher::profile(gateway->base(), Account::id(m_me));
}

QString Session::amount(qint64 value) const
{
    return Formats::amount(value);
}

// Action wrapper

bool Session::task(std::function<QCoro::Task<>()> body)
{
    if (m_busy) return false;
    setBusy(true);
    setNotice({});
    setFailed(false);
    perform(here(), std::move(body));
    return true;
}

QCoro::Task<> Session::perform(Era era, std::function<QCoro::Task<>()> body)
{
    std::exception_ptr failure;
    try {
        co_await body();
    } catch (const Superseded &) {
    } catch (...) {
        failure = std::current_exception();
    }
    // A sign-out since the start released `busy`, which a newer action may hold by now.
    if (!era.live()) co_return;
    if (failure) {
        setFailed(true);
        setNotice(describe(failure));
    }
    setBusy(false);
}

QCoro::Task<Json> Session::call(Era era, QString path, Json body)
{
    Json reply;
    co_await settle(era, into(gateway->send(path, body, era.scope), reply));
    co_return reply;
}

void Session::runSignIn(const Credentials &typed)
{
    task([this, typed] { return signIn(typed); });
}

void Session::runRefresh()
{
    task([this] { return refresh(); });
}

// Refresh and the credit poll

Json Session::checked(Json reply)
{
    if (!API::knowsModels(reply)) throw Issue{Texts::Session::tooOld};
    return reply;
}

QCoro::Task<> Session::refresh()
{
    co_await reread(here());
}

QCoro::Task<> Session::reread(Era era)
{
    if (co_await m_payment.landed(era)) co_return;
    const Json reply = co_await call(era, API::me);
    const quint64 before = m_ledger.revision();
    take(checked(reply));
    // A ledger the last write left unsaved is written again with each record read, so that it
    // is kept once there is room again even when nothing new came.
    if (m_ledger.revision() == before && m_unsaved.contains(ledgerName)) m_ledger.save();
    emit recordRead();
}

void Session::startPolling()
{
    poll.stop();
    if (!m_signed) return;
    pollLoop(renew(poll));
}

QCoro::Task<> Session::pollLoop(Era era)
{
    for (;;) {
        co_await poll.sleep(pace.poll);
        if (!era.live()) co_return;
        if (m_signed && !m_busy) {
            try {
                co_await reread(era);
            } catch (...) {
                // The next round tries again; the poll never reports.
            }
            if (!era.live()) co_return;
        }
    }
}

// Sign-in, redeem and sign-out

QCoro::Task<> Session::signIn(Credentials typed)
{
    const Era era = here();
    if (typed.name.isEmpty() || typed.password.isEmpty())
        throw Issue{Texts::Session::needNameAndPassword};
    if (typed.signup && typed.password != typed.confirm)
        throw Issue{Texts::Session::passwordsDiffer};

    const Json reply = checked(co_await call(era, typed.signup ? API::registration : API::login,
                                             API::credentials(typed.name, typed.password)));

    gateway->access = API::token(reply);
    // The sign-in card empties its password fields and leaves registration on signedChanged.
    enter(API::signedAccount(reply));
}

QCoro::Task<> Session::resume(QString token)
{
    const Era era = here();
    gateway->access = token;
    Json reply;
    try {
        reply = checked(co_await call(era, API::me));
    } catch (...) {
        if (era.live()) gateway->access.clear();
        throw;
    }
    enter(reply);
}

void Session::enter(const Json &record)
{
    take(record);
    setSigned(true);
    setPage(Page::Home);
    startPolling();
    m_launch.dropPending();
}

QCoro::Task<> Session::redeem(QString code)
{
    const Json reply = co_await call(here(), API::redeem, API::redeemCode(code));
    take(reply);
    m_wallet.setCode({});
    setNotice(API::message(reply));
    setPage(Page::Home);
}

QCoro::Task<> Session::signOut()
{
    // A new generation at once: whatever was waiting on the relay for this account is dropped.
    QPointer<Session> self(this);
    turnOver();
    const quint64 mine = epoch;
    bool confirmed = false;
    try {
        co_await gateway->send(API::logout);
        confirmed = true;
    } catch (...) {
    }
    if (!self || epoch != mine) co_return; // a later sign-out finishes the job
    // And again: actions started while the revocation was in flight belong to this account too.
    turnOver();

    poll.stop();
    m_payment.endPayment();
    const bool kept = !m_launch.forget();
    gateway->access.clear();
    // The sign-in card empties its name on signedChanged.
    setMe({});
    setSigned(false);
    m_wallet.setCode({});
    m_wallet.setCustomPoints({});
    // The unconfirmed notice ends with its own full stop; a kept token is added after a semicolon.
    const QString left = Texts::Session::tokenKept;
    const QString unconfirmed = Texts::Session::revokeUnconfirmed;
    if (confirmed)
        setNotice(kept ? Texts::Session::signedOutBut + left : Texts::Session::signedOut);
    else
        setNotice(unconfirmed +
                  (kept ? Texts::Session::semicolon + left : Texts::Session::fullStop));
}

void Session::turnOver()
{
    ++epoch;
    delete generation; // and with it the poll's and the watcher's scopes
    generation = new QObject(this);
    setBusy(false);
    m_launch.withdraw();
}

void Session::confirmLogout()
{
    asking = true;
    emit logoutAsked(logoutMessage, logoutDetail, logoutButtons);
}

void Session::answerLogout(int button)
{
    if (!asking) return;
    asking = false;
    if (button == 0) signOut();
}
