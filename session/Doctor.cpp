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
        if (issue.status == 401) return QStringLiteral("登录已失效：请重新登录。");
        if (issue.status != 0) details.append(QStringLiteral("HTTP %1").arg(issue.status));
        if (!issue.text.isEmpty()) return issue.text;
        if (issue.status == 404)
            return QStringLiteral("该地址没有中继服务的接口（HTTP 404）：请检查中继服务地址。");
        return QStringLiteral("中继服务拒绝了请求（HTTP %1）：请稍后重试，或联系服务提供方。")
            .arg(issue.status);
    } catch (const TransportError &error) {
        details.append(error.text);
        if (error.code == QNetworkReply::TimeoutError)
            return QStringLiteral("中继服务长时间没有响应：请稍后重试，或联系服务提供方。");
        return QStringLiteral("中继服务的答复中断（%1）：请稍后重试，或联系服务提供方。")
            .arg(error.text);
    } catch (const DecodeError &error) {
        details.append(error.text);
        return QStringLiteral(
            "该地址的服务答复的不是中继服务的数据：请检查中继服务地址，或联系服务提供方。");
    } catch (...) {
        return QStringLiteral("检查未能完成：请稍后重试。");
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
    return {QStringLiteral("解析地址"), QStringLiteral("建立连接"),
            QStringLiteral("TLS 证书"), QStringLiteral("中继服务与登录"),
            QStringLiteral("当前模型"), QStringLiteral("流式回复"),
            QStringLiteral("Codex")};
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
    for (const QString &secret :
         {session.api().access, grant, session.password(), session.confirm()}) {
        if (secret.size() >= 4) text.replace(secret, QStringLiteral("（已隐去）"));
    }
    return text;
}

QCoro::Task<> Doctor::go(quint64 mine)
{
    QPointer<Doctor> self(this);
    const auto gone = [&] { return !self || generation != mine; };
    const QUrl base(session.api().base());
    auto *line = new Reach::Line(base, limit, scope);
    route = line->proxy() ? QStringLiteral("经 ") + Reach::proxyName(*line->proxy())
                          : QStringLiteral("直连");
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
    if (!end(3, State::Passed, QStringLiteral("中继服务已接受登录：账号 %1。").arg(name), {},
             clock.elapsed()))
        co_return;

    // 5: the current model is available.
    begin(4);
    clock.start();
    const QString model = API::defaultModel(record);
    if (model.isEmpty()) {
        end(4, State::Failed, QStringLiteral("账号暂时没有可用模型：请先充值或兑换积分。"), {},
            clock.elapsed());
        co_return;
    }
    Json granted;
    failed = (co_await caught(session.api().send(API::probe, API::forModel(model), scope), granted))
                 .failure;
    if (gone()) co_return;
    if (failed) {
        QStringList details;
        const QString why = relayFailure(failed, details);
        end(4, State::Failed, QStringLiteral("模型 %1 不可用：%2").arg(model, why), details,
            clock.elapsed());
        co_return;
    }
    grant = API::token(granted);
    if (grant.isEmpty()) {
        end(4, State::Failed,
            QStringLiteral("中继服务没有为模型 %1 授予测试凭证：请联系服务提供方。").arg(model), {},
            clock.elapsed());
        co_return;
    }
    if (!end(4, State::Passed, QStringLiteral("模型 %1 可用。").arg(model), {}, clock.elapsed()))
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
    if (!end(5, State::Passed, QStringLiteral("已收到 %1 的流式回复。").arg(model), {},
             clock.elapsed()))
        co_return;

    // 7: Codex is ready for the profile.
    begin(6);
    clock.start();
    Launcher::CodexAccount account;
    account.base = session.api().base();
    account.profile = Launcher::profile(account.base, record.n(QStringLiteral("id")));
    account.models = API::granted(record) ? record.rows(QStringLiteral("models")) : QList<Json>{};
    account.accountName = name;
    account.launched = session.launchedHere(account.profile);
    Finding codex;
    failed = (co_await caught(Launcher::checkCodex(account, codexLimit), codex)).failure;
    if (gone()) co_return;
    if (failed) {
        QString why = QStringLiteral("检查未能完成：请稍后重试。");
        try {
            std::rethrow_exception(failed);
        } catch (const Issue &issue) {
            why = QStringLiteral("检查未能完成（%1）：请稍后重试。").arg(issue.text);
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
        return QStringLiteral("未运行");
    case State::Running:
        return QStringLiteral("检查中");
    case State::Passed:
        return QStringLiteral("通过");
    case State::Failed:
        return QStringLiteral("未通过");
    case State::Noted:
        return QStringLiteral("提示");
    }
    return {};
}

QString Doctor::report() const
{
    QStringList lines;
    const QString version = QCoreApplication::applicationVersion();
    lines.append(QStringLiteral("Lumora 线路诊断") +
                 (version.isEmpty() ? QString() : QStringLiteral("（Lumora %1）").arg(version)));
    const QDateTime now = QDateTime::currentDateTime();
    lines.append(QStringLiteral("时间：") +
                 now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate));
    lines.append(QStringLiteral("中继服务：") + session.api().base());
    if (!route.isEmpty()) lines.append(QStringLiteral("线路：") + route);
    lines.append(QStringLiteral("系统：%1，Qt %2").arg(QSysInfo::prettyProductName(), qVersion()));
    lines.append(whole ? QStringLiteral("范围：全部 7 步（已登录）")
                       : QStringLiteral("范围：第 1–3 步（未登录）"));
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
