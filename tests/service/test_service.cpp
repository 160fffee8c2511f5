// Service client tests: the JSON accessors and the base-URL rule as tables, then Gateway::send
// and Gateway::probe over real HTTP against the development relay and its fault switches.
#include "app/Language.h"
#include "service/API.h"
#include "service/Gateway.h"
#include "service/Issue.h"
#include "service/Json.h"
#include "service/Texts.h"
#include "tests/support/Relay.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

// A task's end, caught so that a test can wait for it with QTRY_* and then look at it. Shared
// with the capturing coroutine, which may outlive a test that gave up waiting.
template <typename T> struct Outcome
{
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};
struct Nothing
{
};
template <typename T> using Shared = std::shared_ptr<Outcome<T>>;

QCoro::Task<> capture(QCoro::Task<Json> task, Shared<Json> out)
{
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

QCoro::Task<> capture(QCoro::Task<> task, Shared<Nothing> out)
{
    try {
        co_await std::move(task);
        out->value = Nothing{};
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// How a call ended, as one comparable text: "ok", "ok <compact JSON>", "issue:<text>",
// "decode", or "transport:<QNetworkReply error code>".
template <typename T> QString verdict(const Shared<T> &out)
{
    if (!out->done) return u"not finished"_qs;
    if (!out->error) {
        if constexpr (std::is_same_v<T, Json>)
            return u"ok "_qs +
                   QString::fromUtf8(
                       QJsonDocument(out->value->object()).toJson(QJsonDocument::Compact));
        else
            return u"ok"_qs;
    }
    try {
        std::rethrow_exception(out->error);
    } catch (const Issue &issue) {
        return u"issue:"_qs + issue.text;
    } catch (const DecodeError &e) {
        return e.text.isEmpty() ? u"decode without text"_qs : u"decode"_qs;
    } catch (const TransportError &e) {
        return u"transport:"_qs + QString::number(int(e.code));
    } catch (...) {
        return u"unexpected exception"_qs;
    }
}

// The text a failed call gives the user: the Issue's text or the platform's description.
template <typename T> QString described(const Shared<T> &out)
{
    if (!out->done || !out->error) return {};
    try {
        std::rethrow_exception(out->error);
    } catch (const Issue &issue) {
        return issue.text;
    } catch (const DecodeError &e) {
        return e.text;
    } catch (const TransportError &e) {
        return e.text;
    } catch (...) {
        return {};
    }
}

const QString transport = QStringLiteral("transport:");
const QString closed = transport + QString::number(QNetworkReply::RemoteHostClosedError);
const QString timedOut = transport + QString::number(QNetworkReply::TimeoutError);

QString httpFailure(int status)
{
    return QStringLiteral("issue:线路测试失败（HTTP %1），请检查模型、余额和 Responses 支持。")
        .arg(status);
}

const QString unfinished = QStringLiteral("issue:未收到完整的 Responses 流，请更换模型。");

QJsonObject lastRequest(Relay &relay, const QString &path)
{
    const QList<QJsonObject> found = relay.requests(path);
    return found.isEmpty() ? QJsonObject() : found.last();
}

QJsonObject parse(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// A JSON error object of exactly `size` bytes.
QByteArray errorBody(qsizetype size)
{
    const QByteArray head = R"({"error":{"message":")";
    const QByteArray tail = R"("}})";
    return head + QByteArray(size - head.size() - tail.size(), 'm') + tail;
}

// The relay fault that answers with `status` and the raw `body`; with `drop` the connection closes
// halfway through the reply.
QJsonObject replyFault(int status, const QByteArray &body, bool drop)
{
    QJsonObject fault{{"status", status}, {"body", QString::fromUtf8(body)}};
    if (drop) fault.insert(u"drop"_qs, true);
    return fault;
}

// Compares a verdict with a row's expectation, in which "transport:" stands for any transport
// failure.
void compareVerdict(const QString &got, const QString &expected)
{
    if (expected == transport)
        QVERIFY2(got.startsWith(transport), qPrintable(got));
    else
        QCOMPARE(got, expected);
}

constexpr int patience = 30000; // ms; far above any reply time, only a guard against a hang

// Everything this process writes to its standard error while it lives, with Qt's messages going
// there as they do in the program (the test framework's own message handler is set aside).
class StandardError
{
public:
    StandardError()
        : file(folder.filePath(QStringLiteral("stderr"))), handler(qInstallMessageHandler(nullptr))
    {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int fd = ::open(QFile::encodeName(file).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StandardError() { text(); }

    // Ends the capture and returns what was written.
    QByteArray text()
    {
        if (saved >= 0) {
            std::fflush(stderr);
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
            saved = -1;
            qInstallMessageHandler(handler);
        }
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(capture unreadable)");
    }

private:
    QTemporaryDir folder;
    const QString file;
    const QtMessageHandler handler;
    int saved = -1;
};

} // namespace

class TestService : public QObject
{
    Q_OBJECT

private slots:
    void init() { relay.reset(); }

    void accessors_data();
    void accessors();
    void baseUrl_data();
    void baseUrl();
    void completes_data();
    void completes();

    void authorization_data();
    void authorization();
    void replies_data();
    void replies();
    void redirectNotFollowed();
    void refusedConnection();
    void timeout_data();
    void timeout();
    void onceOnTheWire_data();
    void onceOnTheWire();
    void platformTexts_data();
    void platformTexts();
    void abortedRepliesPrintNothing();
    void cutRefusals_data();
    void cutRefusals();
    void loopKeepsTurning();

    void probeRequest();
    void probeStreams_data();
    void probeStreams();
    void probeNotListening();
    void probeThroughRelay();
    void accountReaders();
    void granted_data();
    void granted();
    void checkoutPages_data();
    void checkoutPages();

private:
    Relay relay; // shared by the tests of this file, back to its seed before each

    Shared<Json> sendTo(Gateway &gateway, const QString &path, const Json &body = {})
    {
        auto out = std::make_shared<Outcome<Json>>();
        capture(gateway.send(path, body), out);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(out->done, patience); }();
        return out;
    }
    Shared<Nothing> probeWith(Gateway &gateway, const QString &model, const QString &key)
    {
        auto out = std::make_shared<Outcome<Nothing>>();
        capture(gateway.probe(model, key), out);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(out->done, patience); }();
        return out;
    }
};

// The table of a case that runs through both of the gateway's ways to the relay: a JSON request
// (`send`) and the streamed line test (`probe`).
static void sendAndProbe()
{
    QTest::addColumn<bool>("probe");
    QTest::newRow("send") << false;
    QTest::newRow("probe") << true;
}

// Each row holds the member "v" as JSON text ("" for a missing key), the accessor, and the
// result rendered as text.
void TestService::accessors_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("accessor");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const char *value, const char *accessor,
                        const char *expected) {
        QTest::newRow(name) << QByteArray(value) << QString::fromUtf8(accessor)
                            << QString::fromUtf8(expected);
    };
    row("n text 42", R"("42")", "n", "42");
    row("n text 4.5", R"("4.5")", "n", "0");
    row("n 4.9", "4.9", "n", "4");
    row("n -4.9", "-4.9", "n", "-4");
    row("n true", "true", "n", "1");
    row("n false", "false", "n", "0");
    row("n text +7", R"("+7")", "n", "7");
    row("n text -7", R"("-7")", "n", "-7");
    row("n text leading space", R"(" 42")", "n", "0");
    row("n text trailing space", R"("42 ")", "n", "0");
    row("n text inner space", R"("4 2")", "n", "0");
    row("n text sign only", R"("+")", "n", "0");
    row("n text empty", R"("")", "n", "0");
    row("n text hex", R"("0x10")", "n", "0");
    row("n text non-ASCII digits", R"("４２")", "n", "0");
    row("n text int64 max", R"("9223372036854775807")", "n", "9223372036854775807");
    row("n text int64 min", R"("-9223372036854775808")", "n", "-9223372036854775808");
    row("n text above int64", R"("9223372036854775808")", "n", "0");
    row("n int64 max", "9223372036854775807", "n", "9223372036854775807");
    row("n int64 min", "-9223372036854775808", "n", "-9223372036854775808");
    row("n beyond double precision", "9007199254740993", "n", "9007199254740993");
    row("n 1e19", "1e19", "n", "0");
    row("n -1e19", "-1e19", "n", "0");
    row("n 1e300", "1e300", "n", "0");
    row("n null", "null", "n", "0");
    row("n missing", "", "n", "0");
    row("n array", "[1]", "n", "0");

    row("d text 4.5", R"("4.5")", "d", "4.5");
    row("d text leading space", R"(" 4.5")", "d", "0");
    row("d text trailing space", R"("4.5 ")", "d", "0");
    row("d 4.5", "4.5", "d", "4.5");
    row("d 42", "42", "d", "42");
    row("d true", "true", "d", "1");
    row("d text exponent", R"("-2.5e-1")", "d", "-0.25");
    row("d text .5", R"(".5")", "d", "0.5");
    row("d text 5.", R"("5.")", "d", "5");
    row("d text +1E3", R"("+1E3")", "d", "1000");
    row("d text inf", R"("inf")", "d", "0");
    row("d text nan", R"("nan")", "d", "0");
    row("d text hex", R"("0x1p3")", "d", "0");
    row("d text overflow", R"("1e999")", "d", "0");
    row("d text bare exponent", R"("1e")", "d", "0");
    row("d text dot", R"(".")", "d", "0");
    row("d text word", R"("abc")", "d", "0");
    row("d object", "{}", "d", "0");

    row("s number 5", "5", "s", "");
    row("s text", R"("五")", "s", "五");
    row("s true", "true", "s", "");
    row("s null", "null", "s", "");

    row("yes 1", "1", "yes", "true");
    row("yes 1.0", "1.0", "yes", "true");
    row("yes 2", "2", "yes", "false");
    row("yes 0", "0", "yes", "false");
    row("yes true", "true", "yes", "true");
    row("yes false", "false", "yes", "false");
    row("yes text true", R"("true")", "yes", "false");
    row("yes text 1", R"("1")", "yes", "false");

    row("rows object and number", R"([{"a":1},1])", "rows", "[]");
    row("rows two objects", R"([{"a":1},{}])", "rows", R"([{"a":1},{}])");
    row("rows empty array", "[]", "rows", "[]");
    row("rows nested array", "[[]]", "rows", "[]");
    row("rows object", R"({"a":{}})", "rows", "[]");

    row("obj object", R"({"a":1})", "obj", R"({"a":1})");
    row("obj array", "[]", "obj", "{}");
    row("obj text", R"("x")", "obj", "{}");
}

void TestService::accessors()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, accessor);
    QFETCH(QString, expected);

    const QByteArray text = value.isEmpty() ? "{}" : R"({"v":)" + value + "}";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const Json json(document.object());
    const QString key = QStringLiteral("v");

    QString got;
    if (accessor == u"n") {
        got = QString::number(json.n(key));
    } else if (accessor == u"d") {
        got = QString::number(json.d(key), 'g', 17);
    } else if (accessor == u"s") {
        got = json.s(key);
    } else if (accessor == u"yes") {
        got = json.yes(key) ? u"true"_qs : u"false"_qs;
    } else if (accessor == u"rows") {
        QJsonArray array;
        for (const Json &row : json.rows(key))
            array.append(row.object());
        got = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    } else {
        got =
            QString::fromUtf8(QJsonDocument(json.obj(key).object()).toJson(QJsonDocument::Compact));
    }
    QCOMPARE(got, expected);
}

// `names` is a word the refusal must contain, so that it says what is wrong; empty = accepted.
void TestService::baseUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("names");

    const auto row = [](const char *base, const char *names) {
        QTest::newRow(base) << QString::fromUtf8(base) << QString::fromUtf8(names);
    };
    row("http://127.0.0.1:8787", "");
    row("http://127.0.0.1", "");
    row("https://relay.example.com", "");
    row("https://relay.example.com:8443", "");
    row("https://[::1]:8443", "");

    row("http://localhost:8787", "127.0.0.1");
    row("http://127.1:8787", "127.0.0.1"); // QUrl would read this as 127.0.0.1
    row("http://0x7f.0.0.1", "127.0.0.1");
    row("http://10.0.0.1", "127.0.0.1");
    row("HTTPS://relay.example.com", "https");
    row("Http://127.0.0.1", "https");
    row("ftp://127.0.0.1", "https");
    row("http://127.0.0.1:8787/", "路径");
    row("https://relay.example.com/api", "路径");
    row("https://relay.example.com?", "查询");
    row("https://relay.example.com?a=1", "查询");
    row("https://relay.example.com#", "片段");
    row("https://relay.example.com#top", "片段");
    row("https://user@relay.example.com", "用户名");
    row("https://@relay.example.com", "用户名");
    row("https://user:secret@relay.example.com", "密码");
    row("https://:@relay.example.com", "密码");
    row("http://@127.0.0.1:8787", "用户名");
    row("https://", "主机");
    row("https:relay.example.com", "主机");
    row("relay.example.com", "网址");
    row(" https://relay.example.com", "网址");
    row("https://relay example.com", "网址");
    row("http://127.0.0.1:99999", "网址");
    row("", "中继");
}

void TestService::baseUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, names);

    const QString why = Gateway::refusal(base);
    if (names.isEmpty()) {
        QCOMPARE(why, QString());
        Gateway gateway(base);
        QCOMPARE(gateway.base(), base);
        QCOMPARE(gateway.access, QString());
        return;
    }
    QVERIFY2(why.contains(names), qPrintable(why));
    QVERIFY(!why.contains(u"secret")); // a refused URL is not echoed, it may carry a password
    try {
        Gateway gateway(base);
        QFAIL("a refused base URL made a Gateway");
    } catch (const Issue &issue) {
        QCOMPARE(issue.text, why);
    }
}

void TestService::completes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("expected");

    QTest::newRow("with space") << QByteArray(R"(data: {"type":"response.completed"})") << true;
    QTest::newRow("without space") << QByteArray(R"(data:{"type":"response.completed"})") << true;
    QTest::newRow("many spaces") << QByteArray(R"(data:    {"type":"response.completed"})") << true;
    QTest::newRow("more members")
        << QByteArray(R"(data: {"type":"response.completed","response":{"id":"r"}})") << true;
    QTest::newRow("space before data")
        << QByteArray(R"( data: {"type":"response.completed"})") << false;
    QTest::newRow("capital D") << QByteArray(R"(Data: {"type":"response.completed"})") << false;
    QTest::newRow("no data field") << QByteArray(R"({"type":"response.completed"})") << false;
    QTest::newRow("other type") << QByteArray(R"(data: {"type":"response.created"})") << false;
    QTest::newRow("error event") << QByteArray(R"(data: {"type":"error"})") << false;
    QTest::newRow("type not text") << QByteArray(R"(data: {"type":1})") << false;
    QTest::newRow("marker") << QByteArray("data: [DONE]") << false;
    QTest::newRow("array") << QByteArray(R"(data: ["response.completed"])") << false;
    QTest::newRow("text") << QByteArray(R"(data: "response.completed")") << false;
    QTest::newRow("garbage after")
        << QByteArray(R"(data: {"type":"response.completed"} x)") << false;
    QTest::newRow("event line") << QByteArray("event: response.completed") << false;
    QTest::newRow("empty data") << QByteArray("data:") << false;
    QTest::newRow("blank") << QByteArray() << false;
}

void TestService::completes()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, expected);
    QCOMPARE(Gateway::completes(line), expected);
}

void TestService::authorization_data()
{
    QTest::addColumn<QString>("access");
    QTest::newRow("signed out") << QString();
    QTest::newRow("signed in") << QStringLiteral("sign-in-token");
}

void TestService::authorization()
{
    QFETCH(QString, access);
    relay.fault(API::me, {{"status", 200}, {"body", "{}"}});
    Gateway gateway(relay.base());
    gateway.access = access;

    QCOMPARE(verdict(sendTo(gateway, API::me)), u"ok {}"_qs);
    QCOMPARE(gateway.access, access);

    const QJsonObject request = lastRequest(relay, API::me);
    const QJsonObject headers = request.value(u"headers").toObject();
    if (access.isEmpty())
        QVERIFY(!headers.contains(u"authorization"));
    else
        QCOMPARE(headers.value(u"authorization").toString(), u"Bearer "_qs + access);
    QCOMPARE(headers.value(u"content-type").toString(), u"application/json"_qs);
    QCOMPARE(request.value(u"body").toString(), u"{}"_qs);
}

// Each row makes the relay answer /me with `status` and the raw `body`.
void TestService::replies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, int status, const QByteArray &body, const char *expected,
                        bool drop = false) {
        QTest::newRow(name) << status << body << drop << QString::fromUtf8(expected);
    };
    row("200 empty object", 200, "{}", "ok {}");
    row("200 object", 200, R"({"id":7,"name":"amy"})", R"(ok {"id":7,"name":"amy"})");
    row("200 array", 200, "[{}]", "issue:服务响应格式异常");
    row("401 message", 401, R"({"error":{"message":"登录已过期"}})", "issue:登录已过期");
    row("500 empty object", 500, "{}", "issue:");
    row("201 object", 201, R"({"id":7})", "issue:");
    row("400 error without message", 400, R"({"error":{}})", "issue:");
    row("403 array", 403, "[]", "issue:服务响应格式异常");
    row("500 plain text", 500, "Internal Server Error", "decode");
    row("200 plain text", 200, "OK", "decode");
    row("200 empty body", 200, "", "decode");
    row("200 text value", 200, R"("ok")", "decode");
    row("200 garbage after object", 200, "{} {}", "decode");
    row("dropped connection", 200, R"({"id":7,"name":"amy","padding":")" + QByteArray(4096, 'x'),
        "transport:", true);
    // A refusal cut short is the cut, not a message read from half a body.
    row("401 cut", 401, errorBody(600), "transport:", true);
    row("500 cut", 500, errorBody(9000), "transport:", true);
}

void TestService::replies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, drop);
    QFETCH(QString, expected);

    relay.fault(API::me, replyFault(status, body, drop));
    Gateway gateway(relay.base());

    compareVerdict(verdict(sendTo(gateway, API::me)), expected);
}

void TestService::redirectNotFollowed()
{
    // Followed, the redirect would reach a path that answers 200.
    relay.fault(API::me, {{"status", 302}, {"redirect", relay.base() + API::logout}});
    relay.fault(API::logout, {{"status", 200}, {"body", "{}"}});
    Gateway gateway(relay.base());

    const QString got = verdict(sendTo(gateway, API::me));
    QVERIFY2(got.startsWith(u"issue:"), qPrintable(got));
    QVERIFY(lastRequest(relay, API::logout).isEmpty());
}

void TestService::refusedConnection()
{
    Gateway gateway(Relay::closedBase());
    QCOMPARE(verdict(sendTo(gateway, API::me)),
             transport + QString::number(QNetworkReply::ConnectionRefusedError));
}

// A relay that says nothing for longer than the no-progress limit: a time-out in the program's
// words, not Qt's "Operation canceled" (nothing was cancelled).
void TestService::timeout_data()
{
    sendAndProbe();
}

void TestService::timeout()
{
    QFETCH(bool, probe);
    relay.fault(probe ? API::responses : API::me,
                {{"status", 200}, {"body", "{}"}, {"delay", 10000}});
    Gateway gateway(relay.base());
    gateway.sendTimeout = std::chrono::milliseconds(200);
    gateway.probeTimeout = std::chrono::milliseconds(200);

    QString got, text;
    if (probe) {
        const auto out = probeWith(gateway, u"gpt-test"_qs, u"launch-key"_qs);
        got = verdict(out);
        text = described(out);
    } else {
        const auto out = sendTo(gateway, API::me);
        got = verdict(out);
        text = described(out);
    }
    QCOMPARE(got, timedOut);
    QCOMPARE(text, Texts::Service::timedOut);
}

// The relay reads the request, does what it asks, and ends the connection without a byte of
// reply. The request must not reach it a second time, on a new connection or on one that an
// earlier reply kept alive: the relay logs every request it receives.
void TestService::onceOnTheWire_data()
{
    QTest::addColumn<bool>("probe");
    QTest::addColumn<bool>("reused");
    QTest::addColumn<QString>("hangup");
    for (const bool probe : {false, true})
        for (const bool reused : {false, true})
            for (const char *hangup : {"close", "reset", "garbage"})
                QTest::addRow("%s, %s connection, %s", probe ? "probe" : "send",
                              reused ? "reused" : "first", hangup)
                    << probe << reused << QString::fromLatin1(hangup);
}

void TestService::onceOnTheWire()
{
    QFETCH(bool, probe);
    QFETCH(bool, reused);
    QFETCH(QString, hangup);
    Gateway gateway(relay.base());
    const QString path = probe ? API::responses : API::redeem;

    if (reused) {
        relay.fault(API::me, {{"status", 200}, {"body", "{}"}, {"times", 1}});
        QCOMPARE(verdict(sendTo(gateway, API::me)), u"ok {}"_qs);
    }
    relay.fault(path, {{"hangup", hangup}});
    const QString got = probe ? verdict(probeWith(gateway, u"gpt-test"_qs, u"launch-key"_qs))
                              : verdict(sendTo(gateway, path, API::redeemCode(u"CODE-1"_qs)));
    QCOMPARE(got, closed);

    const QList<QJsonObject> received = relay.requests(path);
    QCOMPARE(received.size(), 1);
    if (reused) {
        // It really went over the connection of the first reply.
        const QList<QJsonObject> first = relay.requests(API::me);
        QCOMPARE(first.size(), 1);
        QCOMPARE(received[0].value(u"connection"), first[0].value(u"connection"));
    }
}

// Qt's own descriptions follow the locale once its translations are loaded; the program's own
// texts do not depend on it.
void TestService::platformTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("hungUp");
    QTest::addColumn<QString>("notJson");
    QTest::newRow("zh_CN") << u"zh_CN"_qs << u"连接被拒绝"_qs << u"连接已关闭"_qs << u"非法值"_qs;
    QTest::newRow("C") << u"C"_qs << u"Connection refused"_qs << u"Connection closed"_qs
                       << u"illegal value"_qs;
}

void TestService::platformTexts()
{
    QFETCH(QString, locale);
    QFETCH(QString, refused);
    QFETCH(QString, hungUp);
    QFETCH(QString, notJson);
    const auto translation = Language::follow(QLocale(locale));
    QCOMPARE(bool(translation), locale != u"C");

    Gateway nowhere(Relay::closedBase());
    QCOMPARE(described(sendTo(nowhere, API::me)), refused);

    Gateway gateway(relay.base());
    relay.fault(API::me, {{"hangup", "close"}, {"times", 1}});
    QCOMPARE(described(sendTo(gateway, API::me)), hungUp);
    relay.fault(API::me, {{"status", 200}, {"body", "OK"}, {"times", 1}});
    QCOMPARE(described(sendTo(gateway, API::me)), notJson);

    gateway.sendTimeout = std::chrono::milliseconds(200);
    relay.fault(API::me, {{"status", 200}, {"body", "{}"}, {"delay", 10000}, {"times", 1}});
    QCOMPARE(described(sendTo(gateway, API::me)), Texts::Service::timedOut);
}

// A refusal whose connection breaks off inside its body, after a complete error object: the break,
// not the message of that object. Qt 6.4 ends such a reply now as broken, now as complete,
// depending on which of its threads sees the close first, so the case runs many times over.
void TestService::cutRefusals_data()
{
    sendAndProbe();
}

void TestService::cutRefusals()
{
    QFETCH(bool, probe);
    const QByteArray body = R"({"error":{"message":"启动令牌无效"}})" + QByteArray(6000, ' ');
    relay.fault(probe ? API::responses : API::me, replyFault(401, body, true));
    QStringList got;
    for (int i = 0; i < 40; ++i) {
        Gateway gateway(relay.base());
        got << (probe ? verdict(probeWith(gateway, u"gpt-test"_qs, u"launch-key"_qs))
                      : verdict(sendTo(gateway, API::me)));
    }
    QCOMPARE(got, QStringList(40, closed));
}

// The program writes no log, and Qt writes its warnings to standard error: stopping a reply
// (time-out, a connection cut mid-body, the line test's early end) and reading what is left of
// it must not make Qt warn.
void TestService::abortedRepliesPrintNothing()
{
    Gateway gateway(relay.base());
    gateway.sendTimeout = std::chrono::milliseconds(200);
    gateway.probeTimeout = std::chrono::milliseconds(200);
    const QByteArray stream = "data: {\"type\":\"response.created\"}\n\n" + QByteArray(8192, ' ');
    QStringList got;

    StandardError captured;
    relay.fault(API::responses, {{"status", 200}, {"body", "{}"}, {"delay", 10000}, {"times", 1}});
    got << verdict(probeWith(gateway, u"gpt-test"_qs, u"launch-key"_qs));
    relay.fault(API::responses, replyFault(200, stream, true));
    got << verdict(probeWith(gateway, u"gpt-test"_qs, u"launch-key"_qs));
    relay.fault(API::responses, replyFault(401, errorBody(6000), true));
    got << verdict(probeWith(gateway, u"gpt-test"_qs, u"launch-key"_qs));
    relay.fault(API::responses,
                replyFault(200,
                           "data: {\"type\":\"response.completed\"}\n" + QByteArray(200000, 'x'),
                           false));
    got << verdict(probeWith(gateway, u"gpt-test"_qs, u"launch-key"_qs));
    relay.fault(API::responses, replyFault(503, QByteArray(256 * 1024, 'e'), false));
    got << verdict(probeWith(gateway, u"gpt-test"_qs, u"launch-key"_qs));
    relay.fault(API::me, {{"status", 200}, {"body", "{}"}, {"delay", 10000}, {"times", 1}});
    got << verdict(sendTo(gateway, API::me));
    relay.fault(API::me, replyFault(500, errorBody(6000), true));
    got << verdict(sendTo(gateway, API::me));
    const QByteArray printed = captured.text();

    QVERIFY2(printed.isEmpty(), printed.constData());
    QCOMPARE(got,
             (QStringList{timedOut, closed, closed, u"ok"_qs, httpFailure(503), timedOut, closed}));
}

void TestService::loopKeepsTurning()
{
    relay.fault(API::me, {{"status", 200}, {"body", "{}"}, {"delay", 3000}});
    Gateway gateway(relay.base());

    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);

    auto out = std::make_shared<Outcome<Json>>();
    capture(gateway.send(API::me), out);
    QTRY_VERIFY(ticks >= 3);
    QVERIFY(!out->done);
    QTRY_VERIFY_WITH_TIMEOUT(out->done, patience);
    QCOMPARE(verdict(out), u"ok {}"_qs);
}

void TestService::probeRequest()
{
    relay.fault(API::responses,
                {{"status", 200}, {"body", "data: {\"type\":\"response.completed\"}\n\n"}});
    Gateway gateway(relay.base());
    gateway.access = QStringLiteral("sign-in-token");

    QCOMPARE(verdict(probeWith(gateway, u"gpt-test"_qs, u"launch-key"_qs)), u"ok"_qs);

    const QJsonObject request = lastRequest(relay, API::responses);
    const QJsonObject headers = request.value(u"headers").toObject();
    QCOMPARE(headers.value(u"authorization").toString(), u"Bearer launch-key"_qs);
    QCOMPARE(headers.value(u"content-type").toString(), u"application/json"_qs);
    const QJsonObject expected{
        {"model", "gpt-test"},
        {"input", QJsonArray{QJsonObject{{"role", "user"}, {"content", "Reply only OK."}}}},
        {"instructions", "Answer briefly."},
        {"store", false},
        {"stream", true}};
    QCOMPARE(parse(request.value(u"body").toString().toUtf8()), expected);
}

void TestService::probeStreams_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, int status, const QByteArray &body,
                        const QString &expected, bool drop = false) {
        QTest::newRow(name) << status << body << drop << expected;
    };
    row("completion after other events", 200,
        "event: response.created\n"
        "data: {\"type\":\"response.created\"}\n\n"
        ": keep-alive\n"
        "event: response.output_text.delta\n"
        "data: {\"type\":\"response.output_text.delta\",\"delta\":\"OK\"}\n\n"
        "data: [1]\n"
        "event: response.completed\n"
        "data: {\"type\":\"response.completed\"}\n\n",
        u"ok"_qs);
    row("without space", 200, "data:{\"type\":\"response.completed\"}\n", u"ok"_qs);
    row("crlf lines", 200,
        "data: {\"type\":\"response.created\"}\r\n\r\ndata: {\"type\":\"response.completed\"}\r\n",
        u"ok"_qs);
    row("last line without newline", 200, "data: {\"type\":\"response.completed\"}", u"ok"_qs);
    row("rest not needed", 200,
        "data: {\"type\":\"response.completed\"}\n" + QByteArray(200000, 'x'), u"ok"_qs, true);
    row("done marker without completion", 200,
        "data: {\"type\":\"response.created\"}\n\ndata: [DONE]\n\n", unfinished);
    row("error event then end", 200,
        "event: error\ndata: {\"type\":\"error\",\"error\":{\"message\":\"上游错误\"}}\n\n",
        unfinished);
    row("empty stream", 200, "", unfinished);
    row("completion in a comment", 200, ": data: {\"type\":\"response.completed\"}\n", unfinished);
    row("broken stream", 200, "data: {\"type\":\"response.created\"}\n\n" + QByteArray(8192, ' '),
        transport, true);
    row("401 message", 401, R"({"error":{"message":"启动令牌无效"}})", u"issue:启动令牌无效"_qs);
    row("502 plain text", 502, "Bad Gateway", httpFailure(502));
    row("400 object without error", 400, R"({"detail":"bad"})", u"issue:"_qs);
    row("404 array", 404, "[]", httpFailure(404));
    row("error object of 4097 bytes", 500, errorBody(4097),
        u"issue:"_qs + QString(4097 - errorBody(0).size(), u'm'));
    row("error object of 4098 bytes", 500, errorBody(4098), httpFailure(500));
    row("big plain-text error", 503, QByteArray(256 * 1024, 'e'), httpFailure(503));
    // A refusal cut short is the cut, not a message read from half a body.
    row("401 cut", 401, errorBody(600), transport, true);
    row("502 cut", 502, errorBody(6000), transport, true);
    row("502 plain text cut", 502, QByteArray(3000, 'e'), transport, true);
    row("401 object cut in its padding", 401,
        R"({"error":{"message":"启动令牌无效"}})" + QByteArray(5000, ' '), transport, true);
}

void TestService::probeStreams()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, drop);
    QFETCH(QString, expected);

    // Own relay: a new one answers a moment late, which "401 object cut in its padding" needs.
    Relay relay;
    relay.fault(API::responses, replyFault(status, body, drop));
    Gateway gateway(relay.base());

    compareVerdict(verdict(probeWith(gateway, u"gpt-test"_qs, u"launch-key"_qs)), expected);
}

void TestService::probeNotListening()
{
    Gateway gateway(Relay::closedBase());
    QCOMPARE(verdict(probeWith(gateway, u"gpt-test"_qs, u"launch-key"_qs)),
             transport + QString::number(QNetworkReply::ConnectionRefusedError));
}

// The whole line test as the session runs it: sign in, ask /probe for a launch token, then stream
// a real answer from the relay's Responses endpoint with that token.
void TestService::probeThroughRelay()
{
    Gateway gateway(relay.base());
    const Shared<Json> signedIn =
        sendTo(gateway, API::login, API::credentials(u"demo"_qs, u"demo1234"_qs));
    QVERIFY2(signedIn->done && !signedIn->error, qPrintable(verdict(signedIn)));
    const Json me = *signedIn->value;
    gateway.access = API::token(me);
    QVERIFY(!gateway.access.isEmpty());
    QVERIFY(API::knowsModels(me));
    const QString model = API::defaultModel(me);
    QVERIFY(!model.isEmpty());

    const Shared<Json> granted = sendTo(gateway, API::probe, API::forModel(model));
    QVERIFY2(granted->done && !granted->error, qPrintable(verdict(granted)));
    const QString key = API::token(*granted->value);
    QVERIFY(!key.isEmpty());
    QVERIFY(key != gateway.access);

    QCOMPARE(verdict(probeWith(gateway, model, key)), u"ok"_qs);
    const QJsonObject request = lastRequest(relay, API::responses);
    QCOMPARE(request.value(u"headers").toObject().value(u"authorization").toString(),
             u"Bearer "_qs + key);

    // The same stream broken after its first event. The relay announces the length of a stream it
    // is going to cut, so the break is seen even where Qt 6.4 ends the reply as complete.
    relay.fault(API::responses, {{"drop", true}, {"times", 1}});
    QCOMPARE(verdict(probeWith(gateway, model, key)), closed);

    // A key the relay never granted.
    const QString refused = verdict(probeWith(gateway, model, u"not-a-launch-token"_qs));
    // The relay's own message, not the HTTP failure text.
    QVERIFY2(refused.startsWith(u"issue:") && refused.size() > 6 && refused != httpFailure(401),
             qPrintable(refused));
}

void TestService::accountReaders()
{
    const QByteArray record = R"({
        "id": 1001, "name": "amy", "model": "m1", "displayName": "M One",
        "total": "3000000", "credit": 1500000, "held": 2500, "legacy": 0, "ends": 1767225600,
        "models": [{"model": "m1", "displayName": "M One", "level": "旗舰",
                    "capabilityModel": "gpt-x", "charges": {"input": 1.25, "output": "10",
                    "read": 0.125, "short": 1.5625, "long": 2.5}, "official": {}}],
        "plans": [{"id": "pro", "name": "专业版", "points": 1000, "days": 30, "cents": 8900}],
        "custom": {"min": 100, "max": 100000, "rateCents": 10, "days": 30},
        "rates": {"fx": 7.2},
        "history": [{"kind": "消费", "model": "m1", "ts": 1767000000, "delta": -2500}]})";
    const Json me(parse(record));

    QVERIFY(API::granted(me));
    QCOMPARE(API::defaultModel(me), u"m1"_qs);
    const QList<API::Model> models = API::models(me);
    QCOMPARE(models.size(), 1);
    QCOMPARE(models[0].capabilityModel, u"gpt-x"_qs);
    QCOMPARE(models[0].charges, (API::Rates{1.25, 10, 0.125, 1.5625, 2.5}));
    QVERIFY(!models[0].hasOfficial);
    const QList<API::Plan> plans = API::plans(me);
    QCOMPARE(plans.size(), 1);
    QCOMPARE(plans[0].cents, 8900);
    QCOMPARE(plans[0].points, 1000);
    const API::Custom custom = API::custom(me);
    QVERIFY(custom.offered);
    QCOMPARE(custom.max, 100000);
    QCOMPARE(API::fx(me), 7.2);
    const QList<API::Entry> history = API::history(me);
    QCOMPARE(history.size(), 1);
    QCOMPARE(history[0].delta, -2500);

    // Nothing granted: the default model and the model list are not used.
    QJsonObject spent = me.object();
    spent.insert(u"total"_qs, 0);
    QVERIFY(!API::granted(spent));
    QCOMPARE(API::defaultModel(spent), QString());
    QVERIFY(API::models(spent).isEmpty());
    QVERIFY(!API::custom(Json()).offered);

    // A paid status reply carries the account record beside "paid".
    QJsonObject status = me.object();
    status.insert(u"paid"_qs, 1);
    QVERIFY(API::paid(status));
    QCOMPARE(API::paidAccount(status), me);
    QVERIFY(!API::paid(QJsonObject{{"paid", "true"}}));

    // A sign-in reply carries the account record beside the bearer token.
    QJsonObject signedIn = me.object();
    signedIn.insert(u"token"_qs, u"t-1"_qs);
    QCOMPARE(API::token(signedIn), u"t-1"_qs);
    QCOMPARE(API::signedAccount(signedIn), me);

    QCOMPARE(API::redeemCode(u"  CODE-1 \n"_qs).s(u"code"_qs), u"CODE-1"_qs);
    QVERIFY(API::pointsCheckout(500).object().value(u"points").isDouble());
}

// "total" as the relay sends it ("" for a missing member), and whether anything is granted.
void TestService::granted_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("granted");

    QTest::newRow("missing") << "" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("one ten-thousandth") << "1" << true;
    QTest::newRow("a period's credit") << "3000000" << true;
    QTest::newRow("negative") << "-10000" << false;
    QTest::newRow("below one, as a fraction") << "0.9" << false;
    QTest::newRow("decimal text") << "\"1\"" << true;
    QTest::newRow("null") << "null" << false;
}

void TestService::granted()
{
    QFETCH(QString, total);
    QFETCH(bool, granted);

    const QString members = total.isEmpty() ? QString() : u"\"total\": "_qs + total + u", "_qs;
    const Json account(
        parse((u"{"_qs + members + uR"("model": "m1", "models": [{"model": "m1"}]})"_qs).toUtf8()));
    QCOMPARE(API::granted(account), granted);
    // Nothing granted: the default model and the model list are not used.
    QCOMPARE(API::defaultModel(account), granted ? u"m1"_qs : QString());
    QCOMPARE(API::models(account).size(), granted ? 1 : 0);
}

// A checkout reply's "url" and "id", and whether its page may be handed to the desktop's URL
// handler.
void TestService::checkoutPages_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");

    QTest::newRow("https page") << "https://pay.example.com/c1"
                                << "c1" << true;
    QTest::newRow("http page on the loopback") << "http://127.0.0.1:8080/checkout/c1"
                                               << "c1" << true;
    QTest::newRow("scheme in capitals") << "HTTPS://pay.example.com/c1"
                                        << "c1" << true;
    QTest::newRow("no id") << "https://pay.example.com/c1"
                           << "" << false;
    QTest::newRow("empty url") << ""
                               << "c1" << false;
    QTest::newRow("local file") << "file:///etc/passwd"
                                << "c1" << false;
    QTest::newRow("web scheme without a host") << "https:///c1"
                                               << "c1" << false;
    QTest::newRow("mail") << "mailto:pay@example.com"
                          << "c1" << false;
    QTest::newRow("script") << "javascript:alert(1)"
                            << "c1" << false;
    QTest::newRow("other registered handler") << "lumora://pay/c1"
                                              << "c1" << false;
    QTest::newRow("other network scheme") << "ftp://pay.example.com/c1"
                                          << "c1" << false;
    QTest::newRow("relative path") << "/checkout/c1"
                                   << "c1" << false;
    QTest::newRow("does not parse") << "https://pay example.com/c1"
                                    << "c1" << false;
}

void TestService::checkoutPages()
{
    QFETCH(QString, url);
    QFETCH(QString, id);
    QFETCH(bool, valid);

    QJsonObject reply{{"url", url}, {"id", id}};
    if (id.isEmpty()) reply.remove(u"id"_qs);
    const API::Checkout checkout = API::Checkout::from(reply);
    QCOMPARE(checkout.url, url);
    QCOMPARE(checkout.valid(), valid);
}

QTEST_GUILESS_MAIN(TestService)
#include "test_service.moc"
