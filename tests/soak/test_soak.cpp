// Fault soak: drives one session after another against the development relay for a bounded time,
// with random faults on random relay paths (refused, slow, dropped, wrong status, not JSON,
// members missing) and random user actions, and checks what must hold whatever the relay does:
// the program keeps running, `busy` comes back to false, `paying` goes with an open checkout,
// and a sign-out leaves nothing of the account behind, not even through a reply that arrives late.
//
// LUMORA_SOAK_SECONDS sets the time (default 25); LUMORA_SOAK_SEED replays a run's choices (the
// seed is printed first). Timing still differs between runs, so a replay is close, not exact.
#include "launcher/Discovery.h"
#include "launcher/Launcher.h"
#include "launcher/Store.h"
#include "service/Gateway.h"
#include "session/Session.h"
#include "session/Texts.h"
#include "tests/support/Codex.h"
#include "tests/support/Files.h"
#include "tests/support/Relay.h"
#include "ui/signin/SignInCardModel.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString paidText = Texts::Session::paid;
const QString refusedText = Texts::Session::refused;
const QString emptyForm = Texts::Session::needNameAndPassword;
const QString mismatch = Texts::Session::passwordsDiffer;

// Short enough that slow replies outlast them, long enough for a loaded machine's real replies.
const Durations pace{.poll = 250ms, .watch = 120ms, .budget = 2000ms, .failures = 3};
constexpr auto sendLimit = 400ms;
constexpr auto probeLimit = 900ms;
// Longest an action may keep `busy`: a launch lists the Codex templates (at most 10 s) beside a
// handful of relay requests, each cut off after sendLimit of silence.
constexpr int restMs = 30000;
// After a sign-out, long past any reply still on its way.
constexpr int quietMs = 700;

const QStringList relayPaths = {
    "/login",          "/register", "/logout", "/me",    "/billing/checkout",
    "/billing/status", "/redeem",   "/launch", "/probe", "/v1/responses"};

// Members of each path's normal reply that a fault may leave out.
QStringList membersOf(const QString &path)
{
    if (path == "/billing/checkout") return {"url", "id"};
    if (path == "/launch" || path == "/probe") return {"token", "model"};
    if (path == "/logout") return {"ok"};
    QStringList record{"id", "name", "models", "model", "credit", "total", "custom", "plans"};
    // The members that decide the outcome, named twice to come up more often.
    if (path == "/login" || path == "/register") record += QStringList{"token", "token"};
    if (path == "/billing/status") record += QStringList{"paid", "paid"};
    if (path == "/redeem") record += QStringList{"message"};
    return record;
}

// One soak run: the relay, the random source and what has been seen so far.
class Soak
{
public:
    Soak(Relay &relay, quint32 seed, const QTemporaryDir &scratch)
        : relay(relay), rng(seed), scratch(scratch)
    {
    }

    QStringList problems; // every broken rule, with what happened just before

    // Counts, printed at the end so that a run shows what it went through.
    std::map<QString, int> seen;

    // One session from creation to its last sign-out; `down` points it at a closed port.
    void round(bool down, const QDeadlineTimer &deadline);

private:
    Relay &relay;
    QRandomGenerator rng;
    const QTemporaryDir &scratch;
    std::unique_ptr<Session> s;
    std::unique_ptr<SignInCardModel> card; // the sign-in card's fields, as the window holds them
    bool down = false;

    QString lastAction;
    QSet<QString> paid;     // checkout ids paid through the relay's checkout page
    QSet<QString> profiles; // profile ids of every account signed in so far
    int leaving = 0;        // sign-outs still waiting on the relay
    bool left = false;      // a sign-out completed and has not been checked yet
    bool cancelling = false;
    bool browserWorks = true;
    bool wasPaying = false;
    QString openURL; // the checkout page of the payment that is open
    int registered = 0;

    // Writes of the session's fields, per signal, and their number when the last sign-out ended.
    std::map<QString, int> writes;
    std::map<QString, int> writesAtLeave;

    int pick(int n) { return int(rng.bounded(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    void problem(const QString &what)
    {
        problems << QStringLiteral("%1 (after: %2; signed %3, busy %4, paying %5, notice \"%6\")")
                        .arg(what, lastAction)
                        .arg(s->isSigned())
                        .arg(s->busy())
                        .arg(s->payment().paying())
                        .arg(s->notice());
    }

    void attach();
    void coherent();
    void paymentMoved();
    void step();
    void fault();
    void act();
    void signIn();
    void signedInAction();
    void pay();
    void launch(bool desktop);
    QCoro::Task<> leave();
    bool settle();
    void atRest();
    void afterSignOut();
    void note(const QString &action)
    {
        lastAction = action;
        ++seen[action];
    }
};

void Soak::attach()
{
    s->payment().opener = [this](const QUrl &) { return browserWorks; };
    const auto count = [this](const char *name) {
        return [this, name] { ++writes[QString::fromLatin1(name)]; };
    };
    QObject::connect(s.get(), &Session::meChanged, s.get(), count("me"));
    QObject::connect(s.get(), &Session::noticeChanged, s.get(), count("notice"));
    QObject::connect(s.get(), &Session::failedChanged, s.get(), count("failed"));
    QObject::connect(s.get(), &Session::signedChanged, s.get(), count("signed"));
    QObject::connect(&s->payment(), &PaymentFlow::paymentChanged, s.get(), count("payment"));
    QObject::connect(s.get(), &Session::pageChanged, s.get(), count("page"));
    QObject::connect(&s->payment(), &PaymentFlow::paymentChanged, s.get(),
                     [this] { paymentMoved(); });
    QObject::connect(s.get(), &Session::signedChanged, s.get(), [this] { coherent(); });
    QObject::connect(s.get(), &Session::meChanged, s.get(), [this] {
        if (s->isSigned()) profiles.insert(s->profile());
    });
}

// What holds at every moment: the payment fields move together, and only while signed in.
void Soak::coherent()
{
    const bool url = !s->payment().payURL().isEmpty();
    const bool plan = !s->payment().payPlan().isEmpty();
    if (s->payment().paying() != url || s->payment().paying() != plan)
        problem(
            QStringLiteral("payment fields out of step: paying %1, payURL \"%2\", payPlan \"%3\"")
                .arg(s->payment().paying())
                .arg(s->payment().payURL(), s->payment().payPlan()));
    if (s->payment().paying() && !s->isSigned()) problem(QStringLiteral("paying while signed out"));
}

void Soak::paymentMoved()
{
    coherent();
    if (s->payment().paying()) {
        if (!QUrl(s->payment().payURL()).path().startsWith("/checkout/"))
            problem(QStringLiteral("payment open on an address the relay did not give: ") +
                    s->payment().payURL());
        openURL = s->payment().payURL();
        wasPaying = true;
        ++seen["checkout opened"];
        return;
    }
    if (!wasPaying) return;
    wasPaying = false;
    // A payment ends as paid (the relay's paid status applied) only for a checkout that was paid.
    if (!cancelling && !s->failed() && s->notice() == paidText) {
        const QString id = QUrl(openURL).path().section('/', -1);
        if (!paid.contains(id))
            problem(QStringLiteral("the open checkout %1 ended as paid, but it was never paid")
                        .arg(id));
        else
            ++seen["payment landed"];
    }
}

void Soak::round(bool isDown, const QDeadlineTimer &deadline)
{
    down = isDown;
    s = std::make_unique<Session>(down ? Relay::closedBase() : relay.base(), pace);
    s->api().sendTimeout = sendLimit;
    s->api().probeTimeout = probeLimit;
    card = std::make_unique<SignInCardModel>();
    card->setSession(s.get());
    attach();
    profiles.insert(s->profile()); // the profile of a record without "id"
    wasPaying = false;
    ++seen[down ? "round against a closed port" : "round against the relay"];

    const int steps = down ? 3 + pick(5) : 10 + pick(40);
    for (int i = 0; i < steps && problems.isEmpty() && !deadline.hasExpired(); ++i)
        step();

    // The round ends signed out and at rest.
    if (problems.isEmpty() && settle()) {
        QDeadlineTimer wait(restMs);
        while (leaving > 0 && !wait.hasExpired())
            QTest::qWait(10);
        if (left && leaving == 0) afterSignOut();
        if (problems.isEmpty() && s->isSigned()) {
            note(QStringLiteral("sign out (end of round)"));
            leave();
            while (leaving > 0 && !wait.hasExpired())
                QTest::qWait(10);
            if (leaving > 0)
                problem(QStringLiteral("a sign-out never finished"));
            else
                afterSignOut();
        }
    }
    card.reset();
    s.reset();
}

void Soak::step()
{
    if (!down && chance(30)) fault();
    if (!down && chance(8)) {
        relay.clearFaults();
        ++seen["faults cleared"];
    }
    // The relay's control requests run the event loop too, so a sign-out may have ended there.
    if (left && leaving == 0) afterSignOut();
    if (!problems.isEmpty()) return;
    act();
    if (problems.isEmpty()) {
        if (chance(50))
            atRest();
        else
            QTest::qWait(pick(60));
    }
    if (problems.isEmpty() && left && leaving == 0) afterSignOut();
}

void Soak::fault()
{
    // The account and payment paths carry most of the state, so they are picked more often.
    static const QStringList weighted =
        relayPaths + QStringList{"/billing/status", "/billing/status", "/me", "/billing/checkout"};
    const QString &path = weighted[pick(int(weighted.size()))];
    QJsonObject f;
    QString kind;
    switch (pick(8)) {
    case 0: {
        static const QList<int> statuses{400, 401, 403, 404, 409, 429, 500, 502, 503};
        f.insert("status", statuses[pick(int(statuses.size()))]);
        static const QStringList bodies{"", "{}", "not json", "{\"error\":\"flat\"}", "[]"};
        if (const QString &body = bodies[pick(int(bodies.size()))]; !body.isEmpty())
            f.insert("body", body);
        kind = QStringLiteral("wrong status");
        break;
    }
    case 1: {
        static const QStringList bodies{"<html>busy</html>", "null", "[1,2]", "{\"cut", "true"};
        f.insert("body", bodies[pick(int(bodies.size()))]);
        kind = QStringLiteral("not JSON / not an object");
        break;
    }
    case 2:
        f.insert("delay", int(sendLimit.count()) + 100 + pick(800));
        kind = QStringLiteral("slower than the time-out");
        break;
    case 3:
        f.insert("delay", 20 + pick(int(sendLimit.count()) - 150));
        kind = QStringLiteral("slow");
        break;
    case 4:
        f.insert("drop", true);
        kind = QStringLiteral("dropped");
        break;
    case 5: {
        const QStringList members = membersOf(path);
        QJsonArray omit;
        for (int n = 1 + pick(2); n > 0; --n)
            omit.append(members[pick(int(members.size()))]);
        f.insert("omit", omit);
        kind = QStringLiteral("members missing");
        break;
    }
    case 6:
        f.insert("redirect", relay.base() + path);
        if (chance(50)) f.insert("status", 307);
        kind = QStringLiteral("redirect");
        break;
    default:
        f.insert("delay", 20 + pick(200));
        if (chance(50))
            f.insert("drop", true);
        else
            f.insert("omit", QJsonArray{membersOf(path)[pick(int(membersOf(path).size()))]});
        kind = QStringLiteral("mixed");
        break;
    }
    if (chance(50)) f.insert("times", 1 + pick(4));
    relay.fault(path, f);
    ++seen["fault: " + kind];
}

void Soak::act()
{
    // What the window offers: the sign-in page while signed out, everything else while signed in.
    // A sign-in waits for the sign-outs in flight, so that each sign-out can be checked whole.
    if (!s->isSigned()) {
        if (leaving == 0) signIn();
        return;
    }
    signedInAction();
}

void Soak::signIn()
{
    const int which = pick(100);
    card->setSignup(false);
    card->setConfirm(QString());
    QString expected; // the notice a refused start must show
    if (which < 60) {
        note(QStringLiteral("sign in"));
        card->setName("demo");
        card->setPassword("demo1234");
    } else if (which < 68) {
        note(QStringLiteral("sign in, wrong password"));
        card->setName("demo");
        card->setPassword("wrong-password");
    } else if (which < 72) {
        note(QStringLiteral("sign in, empty field"));
        card->setName(chance(50) ? QString() : QStringLiteral("demo"));
        card->setPassword(card->name().isEmpty() ? QStringLiteral("demo1234") : QString());
        expected = emptyForm;
    } else if (which < 78) {
        note(QStringLiteral("sign in, account without credit"));
        card->setName("empty");
        card->setPassword("empty1234");
    } else if (which < 94) {
        note(QStringLiteral("register"));
        card->setSignup(true);
        card->setName(QStringLiteral("soak%1x%2").arg(rng.generate() % 100000).arg(++registered));
        card->setPassword("secret123");
        card->setConfirm("secret123");
    } else {
        note(QStringLiteral("register, passwords differ"));
        card->setSignup(true);
        card->setName("soakdiffer");
        card->setPassword("secret123");
        card->setConfirm("secret124");
        expected = mismatch;
    }
    card->submit();
    if (!settle()) return;
    if (s->isSigned()) {
        ++seen["signed in"];
        profiles.insert(s->profile());
        if (!expected.isEmpty()) problem(QStringLiteral("signed in with a form that must fail"));
        if (!card->password().isEmpty() || !card->confirm().isEmpty())
            problem(QStringLiteral("the password stayed in the form after sign-in"));
        if (s->record().contains("token")) problem(QStringLiteral("the record kept the token"));
        return;
    }
    if (!s->failed()) problem(QStringLiteral("a sign-in failed without saying so"));
    if (down && expected.isEmpty()) expected = refusedText;
    if (!expected.isEmpty() && s->notice() != expected)
        problem(
            QStringLiteral("sign-in notice \"%1\" instead of \"%2\"").arg(s->notice(), expected));
}

void Soak::signedInAction()
{
    static const QStringList plans{"basic", "pro", "team", "year", "no-such-plan", ""};
    static const QStringList codes{
        "LUMORA-TEST-0001", "LUMORA-TEST-0002", "LUMORA-TEST-0003", "LUMORA-TEST-0004",
        " LUMORA-TRY-100 ", "LUMORA-BASIC-300", "NOT-A-CODE",       "  ",
        "lumora-test-0001"};
    static const QStringList points{"500",   "+250", "100", "100000", "99", "100001",
                                    "1,000", "12.5", "abc", " 300 ",  ""};
    const int which = pick(100);
    if (which < 12) {
        note(QStringLiteral("refresh"));
        s->runRefresh();
    } else if (which < 24) {
        note(QStringLiteral("redeem"));
        s->walletForm().setCode(codes[pick(int(codes.size()))]);
        s->walletForm().redeem();
    } else if (which < 34) {
        note(QStringLiteral("recharge a plan"));
        s->payment().recharge(
            Json(QJsonObject{{"id", plans[chance(80) ? pick(4) : pick(int(plans.size()))]}}));
    } else if (which < 41) {
        note(QStringLiteral("recharge custom credits"));
        s->walletForm().setCustomPoints(points[pick(int(points.size()))]);
        s->walletForm().rechargeCustom();
    } else if (which < 51) {
        pay();
    } else if (which < 56) {
        note(QStringLiteral("cancel the payment"));
        cancelling = true;
        s->payment().cancelPayment();
        cancelling = false;
    } else if (which < 61) {
        // A second thought: drop the open checkout and buy another plan at once.
        note(QStringLiteral("cancel, then buy another plan"));
        cancelling = true;
        s->payment().cancelPayment();
        cancelling = false;
        s->payment().recharge(Json(QJsonObject{{"id", plans[pick(4)]}}));
    } else if (which < 63) {
        note(QStringLiteral("reopen the checkout page"));
        s->payment().reopenPayment();
    } else if (which < 66) {
        note(QStringLiteral("browser starts or stops working"));
        browserWorks = !browserWorks;
    } else if (which < 71) {
        note(QStringLiteral("line test"));
        s->launch().runLineTest();
    } else if (which < 75) {
        launch(false);
    } else if (which < 77) {
        launch(true);
    } else if (which < 84) {
        note(QStringLiteral("sign out"));
        leave();
    } else if (which < 87) {
        note(QStringLiteral("relay changes the account"));
        static const QList<QJsonObject> changes{
            {{"credit", 0}},
            {{"credit", 8234567}, {"total", 10000000}},
            {{"model", "gpt-6.2-sol"}},
            {{"model", "gpt-6.3-astra"}},
        };
        relay.patchAccount("demo", changes[pick(int(changes.size()))]);
    } else if (which < 90) {
        note(QStringLiteral("page change"));
        s->setPage(Session::Page(pick(3)));
    } else {
        note(QStringLiteral("wait"));
        QTest::qWait(100 + pick(500));
    }
}

void Soak::pay()
{
    if (!s->payment().paying()) {
        note(QStringLiteral("wait for a checkout"));
        QTest::qWait(50);
        return;
    }
    const QString id = QUrl(s->payment().payURL()).path().section('/', -1);
    if (paid.contains(id)) {
        note(QStringLiteral("wait for a paid checkout to land"));
        QTest::qWait(50);
        return;
    }
    note(QStringLiteral("pay checkout"));
    paid.insert(id); // before the page is submitted: the watcher may see it paid at once
    relay.pay(id);
    // Paying runs the event loop: a sign-out in flight may have ended meanwhile, and the window
    // would then show the sign-in page.
    if (left || !s->isSigned()) return;
    if (chance(40)) {
        // Paid, but the user cancels the wait before the watcher sees it, then buys again.
        note(QStringLiteral("pay, cancel, buy again"));
        cancelling = true;
        s->payment().cancelPayment();
        cancelling = false;
        s->payment().recharge(Json(QJsonObject{{"id", "basic"}}));
    }
}

void Soak::launch(bool desktop)
{
    if (desktop) {
        note(QStringLiteral("launch Codex"));
        s->launch().runDesktop();
        return;
    }
    note(QStringLiteral("launch Codex in a terminal"));
    s->launch().terminal();
    s->launch().answerFolder(QUrl::fromLocalFile(scratch.filePath("project")));
}

QCoro::Task<> Soak::leave()
{
    ++leaving;
    co_await s->signOut();
    if (--leaving == 0) {
        left = true;
        writesAtLeave = writes;
    }
}

// Waits until no action runs; false (and a problem) when `busy` never comes back.
bool Soak::settle()
{
    QDeadlineTimer wait(restMs);
    while (s->busy() && !wait.hasExpired())
        QTest::qWait(5);
    if (!s->busy()) return true;
    problem(QStringLiteral("busy stayed true for %1 ms").arg(restMs));
    return false;
}

void Soak::atRest()
{
    if (!settle()) return;
    ++seen["at rest"];
    coherent();
    if (leaving > 0 || s->isSigned()) return;
    if (!s->me().isEmpty()) problem(QStringLiteral("an account record while signed out"));
    if (!s->accountName().isEmpty()) problem(QStringLiteral("an account name while signed out"));
    if (!s->api().access.isEmpty()) problem(QStringLiteral("a bearer token while signed out"));
}

// A sign-out has completed: nothing of the account is left, and nothing comes back later.
void Soak::afterSignOut()
{
    left = false;
    ++seen["sign-out checked"];
    const auto check = [this](const QString &when) {
        if (s->isSigned()) problem(when + QStringLiteral(": still signed in"));
        if (!s->me().isEmpty()) problem(when + QStringLiteral(": the account record survived"));
        if (!s->accountName().isEmpty())
            problem(when + QStringLiteral(": the account name survived"));
        if (!s->api().access.isEmpty())
            problem(when + QStringLiteral(": the bearer token survived"));
        if (s->payment().paying() || !s->payment().payURL().isEmpty() ||
            !s->payment().payPlan().isEmpty())
            problem(when + QStringLiteral(": the payment survived"));
        for (const QString &profile : std::as_const(profiles)) {
            if (Store::lookup(profile.toStdString()))
                problem(when +
                        QStringLiteral(": the launch token of profile %1 survived").arg(profile));
        }
    };
    check(QStringLiteral("after sign-out"));
    if (!card->name().isEmpty() || !s->walletForm().code().isEmpty())
        problem(QStringLiteral("the name or the code stayed after sign-out"));

    // Actions still running end on their own; whatever they were waiting for is dropped.
    if (!settle()) return;
    QTest::qWait(quietMs);
    check(QStringLiteral("after a late reply"));
    for (const auto &[signal, n] : writes) {
        const auto before = writesAtLeave.find(signal);
        const int earlier = before == writesAtLeave.end() ? 0 : before->second;
        if (n != earlier)
            problem(QStringLiteral("%1 was written %2 time(s) after the sign-out")
                        .arg(signal)
                        .arg(n - earlier));
    }
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch{QDir::currentPath() + QStringLiteral("/soak-XXXXXX")};
    QString at(const QString &relative) const { return scratch.filePath(relative); }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(scratch.isValid());
        // A machine of its own: data folders, the pinned Codex CLI at a tool location, a Codex
        // desktop entry and a terminal that only note that they were started.
        qputenv("XDG_DATA_HOME", QFile::encodeName(at("data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(at("dirs")));
        qputenv("TMPDIR", QFile::encodeName(at("tmp")));
        QVERIFY(QDir().mkpath(at("tmp")) && QDir().mkpath(at("project")));
        Launcher::places() = {at("root"), at("home"), qEnvironmentVariable("LUMORA_BIN")};
        linkCodex(at("root"));
        QVERIFY(writeFile(
            at("desk/codex-desktop"),
            "#!/bin/sh\necho started >> '" + QFile::encodeName(at("desk.log")) + "'\n", true));
        codexDesktopEntry(at("data/applications"), at("desk/codex-desktop"));
        recordingTerminal(at("terminal"), at("terminal.log"));
    }

    void soak()
    {
        bool ok = false;
        const int seconds = qEnvironmentVariableIntValue("LUMORA_SOAK_SECONDS", &ok);
        const int span = ok && seconds > 0 ? seconds : 25;
        quint32 seed = quint32(qEnvironmentVariable("LUMORA_SOAK_SEED").toULong(&ok));
        if (!ok) seed = QRandomGenerator::system()->generate();
        qInfo("soak: seed %u, %d s (replay with LUMORA_SOAK_SEED=%u)", seed, span, seed);

        Relay relay;
        Soak soak(relay, seed, scratch);
        QRandomGenerator rounds(seed ^ 0x5eedu);
        const QDeadlineTimer deadline(std::chrono::seconds{span});
        while (!deadline.hasExpired() && soak.problems.isEmpty())
            soak.round(rounds.bounded(100) < 12, deadline);

        for (const auto &[what, n] : soak.seen)
            qInfo("soak: %5d  %s", n, qPrintable(what));
        QVERIFY2(soak.problems.isEmpty(),
                 qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(soak.problems.join("\n"))));
        // A run that never got in tested nothing of the signed-in rules.
        if (span >= 10) {
            QVERIFY2(soak.seen["signed in"] > 0 && soak.seen["sign-out checked"] > 0,
                     qPrintable(QStringLiteral("seed %1: no sign-in and sign-out").arg(seed)));
        }
    }

    void cleanupTestCase() { Launcher::places() = {}; }
};

QTEST_GUILESS_MAIN(TestSoak)
#include "test_soak.moc"
