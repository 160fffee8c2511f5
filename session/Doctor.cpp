// The line doctor's run: one coroutine on the main thread, like the session's flows. A run
// holds its generation number and the doctor through a QPointer; after every wait it checks
// both, so a stopped run, a new one or a doctor that is gone ends it there without writing.
// The run's relay requests and its socket live in its scope object, whose end aborts them.
#include "session/Doctor.h"

#include "launcher/Checkup.h"
#include "launcher/Launcher.h"
#include "service/API.h"
#include "service/Gateway.h"
#include "service/Issue.h"
#include "service/Reach.h"
#include "session/Session.h"
#include "session/Texts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QUrl>

#include <exception>

namespace {

using Reach::Finding;
using Reach::Mark;

Doctor::State stateOf(Mark mark)
{
    switch (mark) {
    case Mark::Passed:
        return Doctor::State::Passed;
    case Mark::Failed:
        return Doctor::State::Failed;
    case Mark::Noted:
        return Doctor::State::Noted;
    }
    return Doctor::State::Failed;
}

// What a failed relay request of steps 4 to 6 tells the user. The relay's own refusals already
// say what to do; a refused sign-in is named the same way whatever the relay wrote.
QString relayFailure(std::exception_ptr failure, QStringList &details)
{
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const Issue &issue) {
        if (issue.status == 401) return Texts::Session::signInExpired;
        if (issue.status != 0) details.append(QStringLiteral("HTTP %1").arg(issue.status));
        if (!issue.text.isEmpty()) return issue.text;
        if (issue.status == 404) return Texts::Session::noRelayHere;
        return Texts::Session::relayRefused.arg(issue.status);
    } catch (const TransportError &error) {
        details.append(error.text);
        if (error.code == QNetworkReply::TimeoutError) return Texts::Session::relaySilent;
        return Texts::Session::relayBroke.arg(error.text);
    } catch (const DecodeError &error) {
        details.append(error.text);
        return Texts::Session::notRelay;
    } catch (...) {
        return Texts::Session::unfinished;
    }
}

// What a wait threw, if anything (a task's own result cannot be an exception_ptr).
struct Outcome
{
    std::exception_ptr failure;
};

// Awaits `work` and keeps what it threw, so that the run can go on to name it.
template <typename T> QCoro::Task<Outcome> caught(QCoro::Task<T> work, T &out)
{
    try {
        out = co_await std::move(work);
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    co_return Outcome{};
}

QCoro::Task<Outcome> caught(QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    // An Outcome holds an exception_ptr, which the check takes for an exception left unthrown.
    co_return Outcome{}; // NOLINT(bugprone-throw-keyword-missing)
}

Doctor::Step fresh(const QString &title)
{
    Doctor::Step step;
    step.title = title;
    return step;
}

} // namespace

QStringList Doctor::titles()
{
    return {Texts::Session::stepResolve, Texts::Session::stepConnect, Texts::Session::stepTls,
            Texts::Session::stepSignIn,  Texts::Session::stepModel,   Texts::Session::stepStream,
            Texts::Session::stepCodex};
}

Doctor::Doctor(Session &session, bool full, QObject *parent)
    : QObject(parent), session(session), whole(full)
{
    reset();
    // A run for an account that signed out stops there; its requests are aborted.
    connect(&session, &Session::signedChanged, this, [this] {
        if (whole) stop();
    });
    // The session goes before its requests (its children) end: a run must not resume into it.
    connect(&session, &QObject::destroyed, this, &Doctor::stop);
}

Doctor::~Doctor()
{
    ++generation;
    delete scope;
}

void Doctor::reset()
{
    list.clear();
    const QStringList names = titles();
    for (qsizetype i = 0; i < (whole ? names.size() : 3); ++i)
        list.append(fresh(names.at(i)));
    route.clear();
}

int Doctor::failedAt() const
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).state == State::Failed) return int(i);
    return -1;
}

void Doctor::run()
{
    if (m_running) return;
    if (whole && !session.isSigned()) return;
    reset();
    ++generation;
    if (scope) scope->deleteLater();
    scope = new QObject(this);
    m_running = true;
    emit changed();
    go(generation);
}

void Doctor::stop()
{
    if (!m_running) return;
    ++generation;
    // Later, not now: a stop may come from inside a signal of the run's own socket.
    if (scope) scope->deleteLater();
    scope = nullptr;
    grant.clear();
    m_running = false;
    for (Step &step : list) {
        if (step.state == State::Running) step = fresh(step.title);
    }
    emit changed();
    emit finished();
}

void Doctor::begin(int index)
{
    list[index].state = State::Running;
    emit changed();
}

bool Doctor::end(int index, State state, QString line, QStringList details, qint64 ms)
{
    Step &step = list[index];
    step.state = state;
    step.line = scrubbed(std::move(line));
    for (QString &detail : details)
        detail = scrubbed(detail);
    step.details = details;
    step.ms = ms;
    const bool goes = state != State::Failed && index + 1 < list.size();
    if (!goes) {
        m_running = false;
        grant.clear();
        // Ended from inside the wake of the last check, whose timer lives in the scope.
        scope->deleteLater();
        scope = nullptr;
    }
    emit changed();
    if (!goes) emit finished();
    return goes;
}

QString Doctor::scrubbed(QString text) const
{
    QStringList secrets{session.api().access, grant};
    if (typed) secrets += typed();
    for (const QString &secret : std::as_const(secrets)) {
        if (secret.size() >= 4) text.replace(secret, Texts::Session::hidden);
    }
    return text;
}

QCoro::Task<> Doctor::go(quint64 mine)
{
    QPointer<Doctor> self(this);
    const auto gone = [&] { return !self || generation != mine; };
    const QUrl base(session.api().base());
    auto *line = new Reach::Line(base, limit, scope);
    route = line->proxy() ? Texts::Session::routeVia + Reach::proxyName(*line->proxy())
                          : Texts::Session::routeDirect;
    QElapsedTimer clock;

    // 1 to 3: the way to the relay.
    const auto reach = [&](int index, QCoro::Task<Finding> check) -> QCoro::Task<bool> {
        begin(index);
        clock.start();
        const Finding found = co_await std::move(check);
        if (gone()) co_return false;
        co_return end(index, stateOf(found.mark), found.line, found.details, clock.elapsed());
    };
    if (!co_await reach(0, line->resolve())) co_return;
    if (!co_await reach(1, line->open())) co_return;
    if (!co_await reach(2, line->secure())) co_return;

    // 4: the relay answers as a relay and accepts the session.
    begin(3);
    clock.start();
    Json record;
    std::exception_ptr failed =
        (co_await caught(session.api().send(API::me, {}, scope), record)).failure;
    if (gone()) co_return;
    if (!failed) {
        try {
            Session::checked(record);
        } catch (...) {
            failed = std::current_exception();
        }
    }
    if (failed) {
        QStringList details;
        const QString why = relayFailure(failed, details);
        end(3, State::Failed, why, details, clock.elapsed());
        co_return;
    }
    const QString name = record.s(QStringLiteral("name"));
    if (!end(3, State::Passed, Texts::Session::signInAccepted.arg(name), {}, clock.elapsed()))
        co_return;

    // 5: the current model is available.
    begin(4);
    clock.start();
    const QString model = API::defaultModel(record);
    if (model.isEmpty()) {
        end(4, State::Failed, Texts::Session::noModelsYet, {}, clock.elapsed());
        co_return;
    }
    Json granted;
    failed = (co_await caught(session.api().send(API::probe, API::forModel(model), scope), granted))
                 .failure;
    if (gone()) co_return;
    if (failed) {
        QStringList details;
        const QString why = relayFailure(failed, details);
        end(4, State::Failed, Texts::Session::modelUnusable.arg(model, why), details,
            clock.elapsed());
        co_return;
    }
    grant = API::token(granted);
    if (grant.isEmpty()) {
        end(4, State::Failed, Texts::Session::noProbeGrant.arg(model), {}, clock.elapsed());
        co_return;
    }
    if (!end(4, State::Passed, Texts::Session::modelUsable.arg(model), {}, clock.elapsed()))
        co_return;

    // 6: a streamed reply arrives (billed, as the line test is).
    begin(5);
    clock.start();
    failed = (co_await caught(session.api().probe(model, grant, scope))).failure;
    if (gone()) co_return;
    grant.clear();
    if (failed) {
        QStringList details;
        const QString why = relayFailure(failed, details);
        end(5, State::Failed, why, details, clock.elapsed());
        co_return;
    }
    if (!end(5, State::Passed, Texts::Session::streamReceived.arg(model), {}, clock.elapsed()))
        co_return;

    // 7: Codex is ready for the profile.
    begin(6);
    clock.start();
    Launcher::CodexAccount account;
    account.base = session.api().base();
    account.profile = Launcher::profile(account.base, record.n(QStringLiteral("id")));
    account.models = API::granted(record) ? record.rows(QStringLiteral("models")) : QList<Json>{};
    account.accountName = name;
    account.launched = session.launch().launchedHere(account.profile);
    Finding codex;
    failed = (co_await caught(Launcher::checkCodex(account, codexLimit), codex)).failure;
    if (gone()) co_return;
    if (failed) {
        QString why = Texts::Session::unfinished;
        try {
            std::rethrow_exception(failed);
        } catch (const Issue &issue) {
            why = Texts::Session::unfinishedWith.arg(issue.text);
        } catch (...) {
        }
        end(6, State::Failed, why, {}, clock.elapsed());
        co_return;
    }
    end(6, stateOf(codex.mark), codex.line, codex.details, clock.elapsed());
}

QString Doctor::elapsed(qint64 ms)
{
    if (ms < 0) return {};
    if (ms < 1000) return QStringLiteral("%1 ms").arg(ms);
    return QStringLiteral("%1 s").arg(QString::number(double(ms) / 1000.0, 'f', 1));
}

QString Doctor::word(State state)
{
    switch (state) {
    case State::Waiting:
        return Texts::Session::stateWaiting;
    case State::Running:
        return Texts::Session::stateRunning;
    case State::Passed:
        return Texts::Session::statePassed;
    case State::Failed:
        return Texts::Session::stateFailed;
    case State::Noted:
        return Texts::Session::stateNoted;
    }
    return {};
}

QString Doctor::report() const
{
    QStringList lines;
    const QString version = QCoreApplication::applicationVersion();
    lines.append(Texts::Session::reportTitle +
                 (version.isEmpty() ? QString() : Texts::Session::reportVersion.arg(version)));
    const QDateTime now = QDateTime::currentDateTime();
    lines.append(Texts::Session::reportTime +
                 now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate));
    lines.append(Texts::Session::reportRelay + session.api().base());
    if (!route.isEmpty()) lines.append(Texts::Session::reportRoute + route);
    lines.append(Texts::Session::reportSystem.arg(QSysInfo::prettyProductName(), qVersion()));
    lines.append(whole ? Texts::Session::reportWhole : Texts::Session::reportSignedOut);
    lines.append(QString());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Step &step = list.at(i);
        QString head = QStringLiteral("%1. %2：%3").arg(i + 1).arg(step.title, word(step.state));
        if (step.ms >= 0) head += QStringLiteral("（%1）").arg(elapsed(step.ms));
        lines.append(head);
        if (!step.line.isEmpty()) lines.append(QStringLiteral("   ") + step.line);
        for (const QString &detail : step.details)
            lines.append(QStringLiteral("   · ") + detail);
    }
    return scrubbed(lines.join(u'\n') + u'\n');
}
