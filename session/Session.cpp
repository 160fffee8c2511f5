// The session's state, its action wrapper, refresh and credit poll, sign-in and sign-out, the
// credit flows (redeem, checkout and the payment watcher) and the launch and line-test flows.
//
// Every flow is a member coroutine on the main thread. QCoro has no cancellation, so a flow
// holds an Era and checks it after each wait: a sign-out or the session's end makes every older
// flow stop there without writing anything. The poll and the watcher each run in a Loop,
// whose scope ends when they are replaced or stopped, and their sleeps are woken early to end
// them. The relay requests a flow waits on are tied to its era's scope object, whose end aborts
// them: nothing sent for an account that signed out, or by a poll that stopped, runs on.
#include "session/Session.h"

#include "launcher/Config.h"
#include "launcher/Discovery.h"
#include "launcher/Files.h"
#include "launcher/Launch.h"
#include "launcher/Launcher.h"
#include "service/API.h"
#include "service/Gateway.h"
#include "service/Issue.h"
#include "session/Formats.h"
#include "session/Moment.h"
#include "session/Settings.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Thrown inside a flow that resumed after its account signed out; ends the flow silently.
struct Superseded
{
};

const QString refused = QStringLiteral("连接不到本机服务，请先启动 Lumora 服务。");

// The ledger and the preferences as the notices of a failed save name them.
const QString ledgerName = QStringLiteral("使用记录");
const QString &preferencesName = Preferences::name;

constexpr qint64 dayMs = 86400000;

// Milliseconds from now until `ends` (seconds since 1970), saturated for ends far out of range.
qint64 untilEnd(qint64 ends)
{
    constexpr qint64 far = std::numeric_limits<qint64>::max() / 2;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (ends > far / 1000) return far;
    if (ends < -far / 1000) return -far;
    return ends * 1000 - now;
}

// Whole days in `left` milliseconds, rounded up: one millisecond counts as a day, none as 0.
qint64 daysIn(qint64 left)
{
    return left <= 0 ? 0 : left / dayMs + (left % dayMs != 0);
}

// Awaits a relay request and keeps its reply in `out`.
QCoro::Task<> into(QCoro::Task<Json> request, Json &out)
{
    out = co_await std::move(request);
}

} // namespace

const QString Session::logoutMessage = QStringLiteral("退出 Lumora？");
const QString Session::logoutDetail = QStringLiteral("该账号的模型授权会失效。请先保存工作。");
const QStringList Session::logoutButtons = {QStringLiteral("退出"), QStringLiteral("取消")};
const QString Session::folderAccept = QStringLiteral("在此启动 Codex");

bool Session::Era::live() const
{
    return self && self->epoch == epoch && scope;
}

void Session::Era::check() const
{
    if (!live()) throw Superseded{};
}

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
    dropPending();
}

Session::~Session()
{
    // Flows still suspended find the session gone when they resume; wake the sleeping ones now.
    ++epoch;
    poll.stop();
    watcher.stop();
}

std::unique_ptr<Session> Session::fromSettings(QObject *parent)
{
    return std::make_unique<Session>(Settings::relayEndpoint(), Durations{}, parent);
}

// Fields

void Session::setBusy(bool value)
{
    if (m_busy == value) return;
    m_busy = value;
    emit busyChanged();
}

void Session::setSigned(bool value)
{
    if (m_signed == value) return;
    m_signed = value;
    emit signedChanged();
}

void Session::setSignup(bool value)
{
    if (m_signup == value) return;
    m_signup = value;
    emit signupChanged();
}

void Session::setName(const QString &value)
{
    if (m_name == value) return;
    m_name = value;
    emit nameChanged();
}

void Session::setPassword(const QString &value)
{
    if (m_password == value) return;
    m_password = value;
    emit passwordChanged();
}

void Session::setConfirm(const QString &value)
{
    if (m_confirm == value) return;
    m_confirm = value;
    emit confirmChanged();
}

void Session::setCode(const QString &value)
{
    if (m_code == value) return;
    m_code = value;
    emit codeChanged();
}

void Session::setNotice(const QString &value)
{
    if (m_notice == value) return;
    m_notice = value;
    emit noticeChanged();
}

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

void Session::setMe(const Json &value)
{
    if (m_me == value) return;
    m_me = value;
    // Each account record brings the relay's latest entries: the ledger keeps what is new.
    if (!m_me.isEmpty()) {
        const quint64 before = m_ledger.revision();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        m_ledger.open(profile(), now);
        if (QString aside = m_ledger.takeAside(); !aside.isEmpty()) {
            // Where the user finds it, in the short form of a path under the home folder.
            const QString home = QDir::homePath() + u'/';
            if (aside.startsWith(home)) aside = QStringLiteral("~/") + aside.mid(home.size());
            setNotice(QStringLiteral("使用记录文件无法读取，已另存为 ") + aside +
                      QStringLiteral(" 并重新开始记录。"));
        }
        m_ledger.take(API::history(m_me), now);
        if (m_ledger.revision() != before) emit ledgerChanged();
    }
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
    const qint64 ends = m_me.n(QStringLiteral("ends"));
    if (ends == 0 || now) return;
    // A timer reaches about 24 days; a farther end is approached a day at a time.
    periodEnd.start(int(std::min(untilEnd(ends), dayMs)));
}

void Session::setPage(int value)
{
    if (m_page == value) return;
    m_page = value;
    emit pageChanged();
}

void Session::setTesting(bool value)
{
    if (m_testing == value) return;
    m_testing = value;
    emit testingChanged();
}

void Session::setCustomPoints(const QString &value)
{
    if (m_customPoints == value) return;
    m_customPoints = value;
    emit customPointsChanged();
}

void Session::setPayment(bool paying, const QString &plan, const API::Checkout &page)
{
    const bool moved = m_paying != paying || m_payPlan != plan || pay.url != page.url;
    pay = page;
    m_paying = paying;
    m_payPlan = plan;
    if (moved) emit paymentChanged();
}

// Derived values

QString Session::profile() const
{
    return Launcher::profile(gateway->base(), m_me.n(QStringLiteral("id")));
}

QString Session::accountName() const
{
    return m_me.s(QStringLiteral("name"));
}

QString Session::model() const
{
    return API::defaultModel(m_me);
}

QString Session::title() const
{
    const QString shown = m_me.s(QStringLiteral("displayName"));
    return shown.isEmpty() ? model() : shown;
}

bool Session::usable() const
{
    return m_me.n(QStringLiteral("credit")) > 0 && !model().isEmpty() && !ended();
}

bool Session::ended() const
{
    const qint64 ends = m_me.n(QStringLiteral("ends"));
    return ends != 0 && daysIn(untilEnd(ends)) == 0;
}

QList<Json> Session::models() const
{
    if (!API::granted(m_me)) return {};
    return m_me.rows(QStringLiteral("models"));
}

QJsonArray Session::modelList() const
{
    QJsonArray list;
    for (const Json &row : models())
        list.append(row.object());
    return list;
}

double Session::ratio() const
{
    const double credit = double(m_me.n(QStringLiteral("credit")));
    const double total = double(m_me.n(QStringLiteral("total")));
    return std::min(1.0, credit / std::max(1.0, total));
}

QString Session::expiry() const
{
    const qint64 ends = m_me.n(QStringLiteral("ends"));
    if (ends == 0) {
        return API::granted(m_me) ? QStringLiteral("长期有效")
                                  : QStringLiteral("兑换积分后即可开始使用");
    }
    const qint64 days = daysIn(untilEnd(ends));
    const QString prefix =
        days > 0 ? QStringLiteral("剩余 ") + QString::number(days) + QStringLiteral(" 天  ·  ")
                 : QStringLiteral("已到期  ·  ");
    return prefix + moment(ends) + QStringLiteral(" 到期");
}

std::optional<std::chrono::milliseconds> Session::expiryTurn() const
{
    const qint64 ends = m_me.n(QStringLiteral("ends"));
    if (ends == 0) return std::nullopt;
    const qint64 left = untilEnd(ends);
    if (left <= 0) return std::nullopt; // ended: the line stays as it is
    // The days left drop by one when `left` reaches the next whole day below it.
    return std::chrono::milliseconds(left - (daysIn(left) - 1) * dayMs);
}

QString Session::amount(qint64 value) const
{
    return Formats::amount(value);
}

// Action wrapper

QString Session::describe(std::exception_ptr failure, bool plain)
{
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const Issue &issue) {
        return issue.text;
    } catch (const TransportError &error) {
        if (!plain && error.code == QNetworkReply::ConnectionRefusedError) return refused;
        return error.text;
    } catch (const DecodeError &error) {
        return error.text;
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("未知错误。");
    }
}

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

QCoro::Task<> Session::settle(Era era, QCoro::Task<> work)
{
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    era.check();
    if (failure) std::rethrow_exception(failure);
}

void Session::runSignIn()
{
    task([this] { return signIn(); });
}

void Session::runRefresh()
{
    task([this] { return refresh(); });
}

// Refresh and the credit poll

Json Session::checked(Json reply)
{
    if (!API::knowsModels(reply)) throw Issue{QStringLiteral("请先重启并升级 Lumora 服务到 0.3。")};
    return reply;
}

QCoro::Task<> Session::refresh()
{
    co_await reread(here());
}

QCoro::Task<> Session::reread(Era era)
{
    if (m_paying && !pay.id.isEmpty()) {
        const QString asked = pay.id;
        const Json status = co_await call(era, API::status, API::checkoutStatus(asked));
        // The user may have cancelled this payment and opened another while the relay answered
        // (the credit poll does not hold `busy`). A paid status then belongs to a checkout that
        // is no longer watched and must not end the open one; the account record read next
        // brings its credits.
        if (API::paid(status) && m_paying && pay.id == asked) {
            applyPaid(status);
            co_return;
        }
    }
    const Json reply = co_await call(era, API::me);
    const quint64 before = m_ledger.revision();
    setMe(checked(reply));
    // A ledger the last write left unsaved is written again with each record read, so that it
    // is kept once there is room again even when nothing new came.
    if (m_ledger.revision() == before && m_unsaved.contains(ledgerName)) m_ledger.save();
    emit recordRead();
}

void Session::startPolling()
{
    poll.stop();
    if (!m_signed) return;
    pollLoop({this, epoch, poll.renew(generation)});
}

void Session::stopPolling()
{
    poll.stop();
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

// Sign-in and sign-out

QCoro::Task<> Session::signIn()
{
    const Era era = here();
    if (m_name.isEmpty() || m_password.isEmpty()) throw Issue{QStringLiteral("请输入账号和密码。")};
    if (m_signup && m_password != m_confirm) throw Issue{QStringLiteral("两次输入的密码不一致。")};

    const Json reply = checked(co_await call(era, m_signup ? API::registration : API::login,
                                             API::credentials(m_name, m_password)));

    gateway->access = API::token(reply);
    setPassword({});
    setConfirm({});
    setMe(API::signedAccount(reply));
    setSigned(true);
    setSignup(false);
    setPage(0);
    startPolling();
    // The user may have unlocked the keyring since the start.
    dropPending();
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

    stopPolling();
    endPayment();
    // The current profile, and every profile a launch stored a token for since sign-in: a relay
    // reply without "id" may have changed the record's profile after the launch.
    bool kept = !drop(profile());
    for (const QString &id : std::as_const(launched)) {
        if (id != profile()) kept = !drop(id) || kept;
    }
    launched.clear();
    gateway->access.clear();
    setMe({});
    setSigned(false);
    setName({});
    setCode({});
    setCustomPoints({});
    // The unconfirmed notice ends with its own full stop; a kept token is added after a semicolon.
    const QString left = QStringLiteral("钥匙串已锁定，本机的 Codex 启动凭证未能删除。");
    const QString unconfirmed =
        QStringLiteral("本机已退出，服务端凭证撤销未确认，最长 24 小时过期");
    if (confirmed)
        setNotice(kept ? QStringLiteral("已退出登录，但") + left : QStringLiteral("已退出登录"));
    else
        setNotice(unconfirmed + (kept ? QStringLiteral("；") + left : QStringLiteral("。")));
}

bool Session::drop(const QString &id)
{
    const bool gone = Launcher::clear(id);
    QStringList ids = preferences.pending();
    if (gone)
        ids.removeAll(id);
    else if (!ids.contains(id))
        ids.append(id);
    unsaved(preferencesName, Preferences::notice(preferences.setPending(ids)));
    return gone;
}

void Session::dropPending()
{
    const QStringList ids = preferences.pending();
    if (ids.isEmpty()) return;
    QStringList kept;
    for (const QString &id : ids) {
        if (!Launcher::clear(id)) kept.append(id);
    }
    unsaved(preferencesName, Preferences::notice(preferences.setPending(kept)));
}

void Session::turnOver()
{
    ++epoch;
    delete generation; // and with it the poll's and the watcher's scopes
    generation = new QObject(this);
    setBusy(false);
    setTesting(false);
    if (choosing) {
        choosing = false;
        emit folderWithdrawn();
    }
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

// Credits

void Session::redeem()
{
    const QString trimmed = m_code.trimmed();
    if (trimmed.isEmpty()) return;
    task([this, trimmed] { return redeemCode(trimmed); });
}

QCoro::Task<> Session::redeemCode(QString code)
{
    const Json reply = co_await call(here(), API::redeem, API::redeemCode(code));
    setMe(reply);
    setCode({});
    setNotice(API::message(reply));
    setPage(0);
}

void Session::recharge(const QVariantMap &plan)
{
    recharge(Json(QJsonObject::fromVariantMap(plan)));
}

void Session::recharge(const Json &plan)
{
    if (m_busy || m_paying) return;
    const QString id = API::Plan::from(plan).id;
    if (id.isEmpty()) return;
    task([this, id] { return checkout(API::planCheckout(id), id); });
}

void Session::rechargeCustom()
{
    if (m_busy || m_paying) return;
    const API::Custom custom = API::custom(m_me);
    const qint64 low = std::max<qint64>(1, custom.min);
    const qint64 high = custom.max;
    const std::optional<qint64> points = Formats::typedNumber(m_customPoints);
    if (!points || *points < low || *points < 1 || *points > high) {
        setFailed(true);
        setNotice(QStringLiteral("自定义积分须为 ") + Formats::grouped(low) + QStringLiteral("–") +
                  Formats::grouped(high) + QStringLiteral(" 的整数。"));
        return;
    }
    const Json body = API::pointsCheckout(*points);
    task([this, body] { return checkout(body, QStringLiteral("custom")); });
}

QCoro::Task<> Session::checkout(Json body, QString plan)
{
    const API::Checkout page = API::Checkout::from(co_await call(here(), API::checkout, body));
    if (!page.valid()) throw Issue{QStringLiteral("未能创建支付会话，请稍后重试。")};
    setPayment(true, plan, page);
    if (openCheckout())
        setNotice(QStringLiteral("已打开 Stripe 结算页面，支付完成后积分会自动到账。"));
    watchPayment(page.id);
}

bool Session::openCheckout()
{
    // Only the page of an open checkout, and only a web page (never a local file or another
    // handler's address).
    if (!pay.valid()) return false;
    if (opener && opener(QUrl(pay.url, QUrl::StrictMode))) return true;
    setFailed(true);
    setNotice(QStringLiteral("无法打开浏览器，请稍后重试。"));
    return false;
}

void Session::reopenPayment()
{
    openCheckout();
}

void Session::cancelPayment()
{
    if (!m_paying) return;
    endPayment();
    setNotice(QStringLiteral("已取消等待支付。如已完成付款，请点击「刷新」核对额度。"));
    setFailed(false);
}

void Session::watchPayment(const QString &id)
{
    watchLoop({this, epoch, watcher.renew(generation)}, id);
}

QCoro::Task<> Session::watchLoop(Era era, QString id)
{
    std::chrono::milliseconds waited{0};
    int failures = 0;
    for (;;) {
        co_await watcher.sleep(pace.watch);
        if (!era.live()) co_return;
        if (!m_paying || pay.id != id || !m_signed) co_return;
        if (m_busy) continue; // a running action pauses the watch without spending its budget

        waited += pace.watch;
        if (waited > pace.budget) {
            setFailed(true);
            setNotice(QStringLiteral("等待支付结果超时。如已完成付款，请点击「刷新」核对额度。"));
            endPayment();
            co_return;
        }

        Json status;
        try {
            status = co_await call(era, API::status, API::checkoutStatus(id));
        } catch (const Superseded &) {
            co_return;
        } catch (...) {
            if (++failures < pace.failures) continue;
            setFailed(true);
            setNotice(describe(std::current_exception(), true));
            endPayment();
            co_return;
        }
        failures = 0;
        if (API::paid(status)) {
            applyPaid(status);
            co_return;
        }
    }
}

void Session::applyPaid(const Json &reply)
{
    setMe(API::paidAccount(reply));
    const QString message = API::message(reply);
    setNotice(message.isEmpty() ? QStringLiteral("支付成功，积分已到账。") : message);
    setFailed(false);
    endPayment();
    emit paymentLanded();
}

void Session::endPayment()
{
    watcher.stop();
    setPayment(false, {}, {});
}

// Launch and line test

QCoro::Task<> Session::start(bool test, std::optional<QString> project)
{
    // A folder that the script could not name is refused before the relay grants anything.
    if (project) Launcher::checkProject(*project);
    const Era era = here();
    const QString before = model();
    co_await reread(era);
    // The period's end is the relay's to judge here: a clock a little ahead of its own does not
    // refuse a launch it would grant.
    if (m_me.n(QStringLiteral("credit")) <= 0 || model().isEmpty() || model() != before)
        throw Issue{QStringLiteral("额度或可用模型已变化，请刷新后重试。")};
    if (!test && !project && Launcher::running())
        throw Issue{QStringLiteral("请先保存工作并用 ⌘Q 退出 Codex，或使用终端模式。")};

    const QString wanted = model();
    const Json grant = co_await call(era, test ? API::probe : API::launch, API::forModel(wanted));
    const QString token = API::token(grant);
    if (token.isEmpty()) throw Issue{QStringLiteral("未获得启动授权。")};

    if (test) {
        co_await settle(era, gateway->probe(wanted, token, era.scope));
        co_await reread(era);
        setNotice(QStringLiteral("线路测试通过，已收到模型回复。"));
        co_return;
    }

    // Nothing below may happen for an account that has signed out meanwhile: its token would
    // outlive the sign-out that was meant to revoke it.
    const QString id = profile();
    const QString folder = Launcher::folder(id);
    co_await settle(era, Launcher::prepare(gateway->base(), id, models(), accountName(), folder));
    if (!launched.contains(id)) launched.append(id);
    try {
        Launcher::save(token, id);
    } catch (const Issue &) {
        // The earlier item may have outlived the delete of the save in a locked keyring; once the
        // keyring is unlocked Codex would go on with that stale token. Try again now and later.
        drop(id);
        throw;
    }
    // The new item is Codex's current token: a remembered id of this profile must not delete it.
    QStringList ids = preferences.pending();
    if (ids.removeAll(id) > 0)
        unsaved(preferencesName, Preferences::notice(preferences.setPending(ids)));
    co_await settle(era, Launcher::launch(folder, project));
    setNotice(QStringLiteral("启动请求已发送。请新建对话并在使用记录核对记录。"));
}

void Session::runStart()
{
    task([this] { return start(); });
}

void Session::runLineTest()
{
    // The confirmation may be answered after its account signed out: that answer starts nothing.
    if (!m_signed) return;
    task([this] { return start(true); });
}

void Session::terminal()
{
    choosing = true;
    emit folderAsked(folderAccept);
}

void Session::answerFolder(const QUrl &folder)
{
    if (!choosing) return;
    choosing = false;
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : QString();
    if (path.isEmpty()) return;
    task([this, path] { return start(false, path); });
}

void Session::launchOriginal()
{
    task([] { return Launcher::launch(std::nullopt, std::nullopt); });
}
