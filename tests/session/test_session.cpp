// Session flows against the development relay over real HTTP and the real Secret Service:
// sign-in and sign-out, refresh and the credit poll, derived values and the validity line, redeem,
// checkout and the payment watcher, the launch and line-test flows, the sign-out race, and launch
// tokens that a locked keyring keeps.
// Codex is the pinned command-line tool; its desktop application, which Linux does not have, is
// a desktop entry whose program records how it was started, and the terminal is a recorder too.

// First, before Qt's keyword macros: GLib's headers use `signals` as a name. The object-path
// calls and the secret encoding live in libsecret's unstable part.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include "launcher/Discovery.h"
#include "launcher/Launcher.h"
#include "launcher/Store.h"
#include "service/Gateway.h"
#include "service/Issue.h"
#include "session/Preferences.h"
#include "session/Session.h"
#include "tests/support/Codex.h"
#include "tests/support/Drive.h"
#include "tests/support/Files.h"
#include "tests/support/Relay.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString refused = QStringLiteral("连接不到本机服务，请先启动 Lumora 服务。");
const QString tooOld = QStringLiteral("请先重启并升级 Lumora 服务到 0.3。");
const QString bye = QStringLiteral("已退出登录");
const QString byeUnconfirmed =
    QStringLiteral("本机已退出，服务端凭证撤销未确认，最长 24 小时过期。");
const QString opened = QStringLiteral("已打开 Stripe 结算页面，支付完成后积分会自动到账。");
const QString paid = QStringLiteral("支付成功，积分已到账。");
const QString timedOut = QStringLiteral("等待支付结果超时。如已完成付款，请点击「刷新」核对额度。");
const QString noCheckout = QStringLiteral("未能创建支付会话，请稍后重试。");

QJsonObject bodyOf(const QJsonObject &request)
{
    return QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
}

QString text(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString errorBody(const QString &message)
{
    return text({{"error", QJsonObject{{"message", message}}}});
}

QString closedBase()
{
    return QStringLiteral("http://127.0.0.1:%1").arg(Relay::closedPort());
}

Json plan(const QString &id)
{
    return QJsonObject{{"id", id}};
}

// Stands in for the desktop's URL handler and remembers what it was asked to open.
struct Browser
{
    QList<QUrl> opened;
    bool works = true;

    void attach(Session &s)
    {
        s.opener = [this](const QUrl &url) {
            opened.append(url);
            return works;
        };
    }
    QString checkoutId() const
    {
        return opened.isEmpty() ? QString() : opened.last().path().section('/', -1);
    }
};

// What a request to a port on which nothing listens fails with, as the platform words it.
QString refusedDescription()
{
    Gateway gateway(closedBase());
    QString description;
    // waitFor must not see the failure itself: it would never return.
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            co_await gateway.send(QStringLiteral("/me"));
        } catch (const TransportError &error) {
            description = error.text;
        }
    }());
    return description;
}

// A machine for one launch test: its own data folders, the pinned Codex CLI at one of the tool
// locations, a Codex desktop entry whose program records its CODEX_HOME, and a recorder terminal.
struct Machine
{
    QTemporaryDir scratch;
    QProcess instance; // a running "desktop application", when a case wants one

    QString at(const QString &relative) const { return scratch.filePath(relative); }
    QString desktopLog() const { return at("desk.log"); }
    QString terminalLog() const { return at("terminal.log"); }
    QString profileFolder(const QString &profile) const
    {
        return at("data/Ferrow/Profiles/") + profile;
    }

    void install()
    {
        QVERIFY(scratch.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(at("data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(at("dirs")));
        Launcher::places() = {at("root"), at("home"), qEnvironmentVariable("LUMORA_BIN")};
        linkCodex(at("root"));

        QVERIFY(writeFile(at("desk/codex-desktop"),
                          "#!/bin/sh\nprintf '%s' \"${CODEX_HOME-unset}\" > '" +
                              QFile::encodeName(desktopLog()) + "'\n",
                          true));
        codexDesktopEntry(at("data/applications"), at("desk/codex-desktop"));
        recordingTerminal(at("terminal"), terminalLog());
    }

    // Makes the desktop application look open: a process whose executable lies in its folder.
    void openDesktop()
    {
        QVERIFY(QFile::copy("/bin/sleep", at("desk/codex-running")));
        QVERIFY(QFile::setPermissions(at("desk/codex-running"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        instance.start(at("desk/codex-running"), {"60"});
        QVERIFY(instance.waitForStarted());
        QVERIFY(Launcher::running());
    }

    ~Machine()
    {
        if (instance.state() != QProcess::NotRunning) {
            instance.kill();
            instance.waitForFinished();
        }
        Launcher::places() = {};
        qunsetenv("TERMINAL");
    }
};

// The desktop keyring's default collection, locked by a case and unlocked again without a prompt,
// through gnome-keyring's own interface that takes the password (the standard Unlock would ask a
// person). The throwaway desktop creates it from one empty line, which gnome-keyring keeps whole:
// the password is a line break; an empty one is tried as well. Meanwhile a prompt fails at once,
// because the bus starts the prompter without a display; that touches only the test's own bus.
// The collection is unlocked again at the end whatever the case did.
class Keyring
{
public:
    Keyring()
    {
        service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &failure);
        if (!service) return;
        gchar *alias =
            secret_service_read_alias_dbus_path_sync(service, "default", nullptr, &failure);
        if (!alias) return;
        path = alias;
        g_free(alias);
        GVariant *done = g_dbus_connection_call_sync(
            connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "UpdateActivationEnvironment",
            g_variant_new_parsed("({'DISPLAY': '', 'WAYLAND_DISPLAY': ''},)"), nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (done) g_variant_unref(done);
    }

    ~Keyring()
    {
        if (!path.isEmpty()) unlock();
        g_clear_error(&failure);
        if (service) g_object_unref(service);
    }

    bool ready() const { return !path.isEmpty(); }
    QByteArray error() const { return failure ? QByteArray(failure->message) : QByteArray(); }

    bool lock()
    {
        g_clear_error(&failure);
        const gchar *paths[] = {path.constData(), nullptr};
        gchar **locked = nullptr;
        const int count =
            secret_service_lock_dbus_paths_sync(service, paths, nullptr, &locked, &failure);
        g_strfreev(locked);
        return count == 1 && isLocked();
    }

    bool unlock()
    {
        for (const char *password : {"\n", ""}) {
            g_clear_error(&failure);
            SecretValue *secret = secret_value_new(password, -1, "text/plain");
            GVariant *done = g_dbus_proxy_call_sync(
                G_DBUS_PROXY(service),
                "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface."
                "UnlockWithMasterPassword",
                g_variant_new("(o@(oayays))", path.constData(),
                              secret_service_encode_dbus_secret(service, secret)),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &failure);
            secret_value_unref(secret);
            if (done) g_variant_unref(done);
            if (done && !isLocked()) return true;
        }
        return false;
    }

    // How many items carry the service and this account, locked ones included.
    int items(const QString &account)
    {
        const QByteArray id = account.toUtf8();
        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char *>("service"),
                            const_cast<char *>(Store::service));
        g_hash_table_insert(attributes, const_cast<char *>("account"),
                            const_cast<char *>(id.data()));
        gchar **unlocked = nullptr;
        gchar **locked = nullptr;
        g_clear_error(&failure);
        const bool searched = secret_service_search_for_dbus_paths_sync(
            service, nullptr, attributes, nullptr, &unlocked, &locked, &failure);
        g_hash_table_unref(attributes);
        const int count = searched ? int(g_strv_length(unlocked) + g_strv_length(locked)) : -1;
        g_strfreev(unlocked);
        g_strfreev(locked);
        return count;
    }

private:
    GDBusConnection *connection() { return g_dbus_proxy_get_connection(G_DBUS_PROXY(service)); }

    bool isLocked()
    {
        GVariant *reply = g_dbus_connection_call_sync(
            connection(), "org.freedesktop.secrets", path.constData(),
            "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
            G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return false;
        GVariant *value = nullptr;
        g_variant_get(reply, "(v)", &value);
        const bool locked = g_variant_get_boolean(value);
        g_variant_unref(value);
        g_variant_unref(reply);
        return locked;
    }

    SecretService *service = nullptr;
    GError *failure = nullptr;
    QByteArray path;
};

// A configuration folder of the case's own ($XDG_CONFIG_HOME), so that what one case remembers
// cannot reach another; the earlier value comes back at the end.
struct ConfigHome
{
    QTemporaryDir dir;
    const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray earlier = qgetenv("XDG_CONFIG_HOME");

    ConfigHome() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path())); }
    ~ConfigHome()
    {
        if (had)
            qputenv("XDG_CONFIG_HOME", earlier);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    QString file() const { return dir.path() + QStringLiteral("/Lumora/preferences.json"); }

    // The profile ids the file lists, read with a JSON parser; a missing file lists none.
    QStringList remembered() const
    {
        if (!QFileInfo::exists(file())) return {};
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(readFile(file()), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {QStringLiteral("(not a JSON object)")};
        QStringList ids;
        for (const QJsonValue &id : document.object().value("profilesToClear").toArray())
            ids.append(id.toString());
        return ids;
    }
};

int mode(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 07777);
}

} // namespace

// Signs `s` in as `who`, failing the calling test when that does not work.
#define SIGN_IN(s, who, password) QVERIFY2(signInAs(s, who, password), qPrintable((s).notice()))

#define SIGN_IN_DEMO(s) SIGN_IN(s, QStringLiteral("demo"), QStringLiteral("demo1234"))

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("TZ", "UTC");
        tzset();
    }

    void task()
    {
        Relay relay;
        Session s(relay.base());

        // An Issue of empty text: an empty notice that is still a failure.
        s.setNotice(QStringLiteral("earlier"));
        QVERIFY(s.task([]() -> QCoro::Task<> {
            throw Issue{};
            co_return;
        }));
        QTRY_VERIFY(!s.busy());
        QCOMPARE(s.notice(), QString());
        QVERIFY(s.failed());

        // While one action waits on the relay, another is dropped without a trace.
        relay.fault("/login", {{"delay", 400}});
        s.setName("demo");
        s.setPassword("demo1234");
        s.runSignIn();
        QVERIFY(s.busy());
        QCOMPARE(s.notice(), QString());
        QVERIFY(!s.failed());
        bool ran = false;
        QVERIFY(!s.task([&ran]() -> QCoro::Task<> {
            ran = true;
            co_return;
        }));
        s.setCode("LUMORA-TRY-100");
        s.redeem();
        s.recharge(plan("basic"));
        QTRY_VERIFY(!s.busy());
        QVERIFY(s.isSigned());
        QVERIFY(!ran);
        QCOMPARE(relay.count("/redeem"), 0);
        QCOMPARE(relay.count("/billing/checkout"), 0);
        QCOMPARE(s.code(), QStringLiteral("LUMORA-TRY-100"));
    }

    void signInFailures_data()
    {
        QTest::addColumn<bool>("signup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("notice");

        const QString empty = QStringLiteral("请输入账号和密码。");
        const QString differ = QStringLiteral("两次输入的密码不一致。");
        QTest::newRow("empty name") << false << ""
                                    << "demo1234"
                                    << "" << QJsonObject() << false << false << empty;
        QTest::newRow("empty password") << false << "demo"
                                        << ""
                                        << "" << QJsonObject() << false << false << empty;
        QTest::newRow("registration, confirmation empty")
            << true << "fresh1"
            << "secret1"
            << "" << QJsonObject() << false << false << differ;
        QTest::newRow("registration, confirmation differs")
            << true << "fresh1"
            << "secret1"
            << "secret2" << QJsonObject() << false << false << differ;
        QTest::newRow("relay refuses")
            << false << "demo"
            << "wrong"
            << "" << QJsonObject() << false << true << QStringLiteral("账号或密码错误。");
        QTest::newRow("relay refuses with no message")
            << false << "demo"
            << "demo1234"
            << "" << QJsonObject{{"status", 500}, {"body", "{}"}} << false << true << QString();
        QTest::newRow("relay too old")
            << false << "demo"
            << "demo1234"
            << "" << QJsonObject{{"omit", QJsonArray{"models"}}} << false << true << tooOld;
        QTest::newRow("registration, relay too old")
            << true << "fresh1"
            << "secret1"
            << "secret1" << QJsonObject{{"omit", QJsonArray{"models"}}} << false << true << tooOld;
        QTest::newRow("relay down") << false << "demo"
                                    << "demo1234"
                                    << "" << QJsonObject() << true << false << refused;
    }

    void signInFailures()
    {
        QFETCH(bool, signup);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QJsonObject, fault);
        QFETCH(bool, down);
        QFETCH(bool, sent);
        QFETCH(QString, notice);

        Relay relay;
        const QString path = signup ? QStringLiteral("/register") : QStringLiteral("/login");
        if (!fault.isEmpty()) relay.fault(path, fault);
        Session s(down ? closedBase() : relay.base());
        s.setSignup(signup);
        s.setName(name);
        s.setPassword(password);
        s.setConfirm(confirm);
        s.runSignIn();
        QTRY_VERIFY(!s.busy());

        QVERIFY(s.failed());
        QCOMPARE(s.notice(), notice);
        QCOMPARE(s.password(), password);
        QCOMPARE(s.confirm(), confirm);
        QCOMPARE(s.name(), name);
        QVERIFY(!s.isSigned());
        QVERIFY(s.me().isEmpty());
        QCOMPARE(s.api().access, QString());
        QCOMPARE(relay.count(path), sent ? 1 : 0);
    }

    void signInSucceeds_data()
    {
        QTest::addColumn<bool>("signup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");

        // In sign-in mode a confirmation left over from registration is neither compared nor sent.
        QTest::newRow("sign-in") << false << "demo"
                                 << "demo1234"
                                 << "leftover";
        QTest::newRow("registration") << true << "newbie7"
                                      << "secret123"
                                      << "secret123";
    }

    void signInSucceeds()
    {
        QFETCH(bool, signup);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);

        Relay relay;
        Session s(relay.base());
        s.setSignup(signup);
        s.setName(name);
        s.setPassword(password);
        s.setConfirm(confirm);
        s.setPage(2);
        s.runSignIn();
        QTRY_VERIFY(!s.busy());

        QVERIFY2(s.isSigned(), qPrintable(s.notice()));
        QVERIFY(!s.failed());
        QCOMPARE(s.notice(), QString());
        QCOMPARE(s.password(), QString());
        QCOMPARE(s.confirm(), QString());
        QCOMPARE(s.name(), name);
        QCOMPARE(s.page(), 0);
        QVERIFY(!s.signup());
        QVERIFY(!s.me().contains("token"));
        QVERIFY(!s.record().contains("token"));
        QCOMPARE(s.accountName(), name);
        QVERIFY(!s.api().access.isEmpty());

        const QList<QJsonObject> sent = relay.requests(signup ? "/register" : "/login");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(bodyOf(sent[0]), (QJsonObject{{"name", name}, {"password", password}}));
        QVERIFY(!sent[0].value("headers").toObject().contains("authorization"));
    }

    void signOut_data()
    {
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("notice");
        QTest::newRow("relay confirms") << false << bye;
        QTest::newRow("relay down") << true << byeUnconfirmed;
    }

    void signOut()
    {
        QFETCH(bool, down);
        QFETCH(QString, notice);

        std::optional<Relay> relay(std::in_place);
        Session s(relay->base());
        SIGN_IN_DEMO(s);
        const QString token = s.api().access;
        const QString profile = s.profile();
        QCOMPARE(profile, Launcher::profile(relay->base(), 1001));
        Launcher::save(QStringLiteral("lt_stored"), profile);
        QVERIFY(Store::lookup(profile.toStdString()).has_value());
        s.setCode("typed");
        s.setCustomPoints("500");
        s.setPage(1);
        s.setPassword("again");

        if (down) relay.reset();
        QCoro::waitFor(s.signOut());

        QVERIFY(!s.isSigned());
        QCOMPARE(s.notice(), notice);
        QVERIFY(s.me().isEmpty());
        QCOMPARE(s.api().access, QString());
        QCOMPARE(s.name(), QString());
        QCOMPARE(s.code(), QString());
        QVERIFY(!Store::lookup(profile.toStdString()).has_value());
        // What sign-out leaves alone.
        QCOMPARE(s.page(), 1);
        QCOMPARE(s.customPoints(), QStringLiteral("500"));
        QCOMPARE(s.password(), QStringLiteral("again"));
        QVERIFY(!s.failed());
        if (!down) {
            const QList<QJsonObject> sent = relay->requests("/logout");
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent[0].value("headers").toObject().value("authorization").toString(),
                     "Bearer " + token);
        }
    }

    void confirmLogout()
    {
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        QSignalSpy asked(&s, &Session::logoutAsked);

        s.confirmLogout();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][0].toString(), QStringLiteral("退出 Lumora？"));
        QCOMPARE(asked[0][1].toString(), QStringLiteral("该账号的模型授权会失效。请先保存工作。"));
        QCOMPARE(asked[0][2].toStringList(), (QStringList{"退出", "取消"}));
        s.answerLogout(1); // "取消"
        QVERIFY(s.isSigned());

        s.answerLogout(0); // no question is open: nothing
        QVERIFY(s.isSigned());

        s.confirmLogout();
        s.answerLogout(0); // "退出"
        QTRY_VERIFY(!s.isSigned());
        QCOMPARE(s.notice(), bye);
        QCOMPARE(relay.count("/logout"), 1);
    }

    void onePollAfterTwoSignIns()
    {
        const auto every = 200ms;
        Relay relay;
        Session s(relay.base(), {.poll = every});
        SIGN_IN_DEMO(s);
        QCoro::waitFor(s.signOut());
        SIGN_IN_DEMO(s);

        QElapsedTimer clock;
        clock.start();
        const int before = relay.count("/me");
        QTRY_VERIFY_WITH_TIMEOUT(relay.count("/me") >= before + 4, 10000);
        // One poll cannot make its fourth request before four periods have passed; two polls
        // would. A slow machine only makes this larger.
        QVERIFY2(clock.elapsed() >= 4 * every.count() * 9 / 10,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!s.failed());

        // Signed out: the poll is gone.
        QCoro::waitFor(s.signOut());
        const int after = relay.count("/me");
        QSignalSpy me(&s, &Session::meChanged);
        QVERIFY(!me.wait(int(5 * every.count())));
        QCOMPARE(relay.count("/me"), after);
    }

    void refreshNeedsModels()
    {
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const Json before = s.me();
        relay.patchAccount("demo", {{"credit", 1}});
        relay.fault("/me", {{"omit", QJsonArray{"models"}}});
        s.runRefresh();
        QTRY_VERIFY(!s.busy());
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), tooOld);
        QVERIFY(s.me() == before);
    }

    void derived_data()
    {
        QTest::addColumn<QJsonObject>("members");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<int>("models");
        QTest::addColumn<double>("ratio");

        QTest::newRow("seeded") << QJsonObject() << "gpt-6.3-astra"
                                << "GPT-6.3 Astra" << true << 3 << 0.8234567;
        QTest::newRow("nothing granted hides the model")
            << QJsonObject{{"total", 0}, {"credit", 50000}, {"displayName", ""}} << ""
            << "" << false << 0 << 1.0;
        QTest::newRow("nothing granted, display name kept")
            << QJsonObject{{"total", 0}, {"displayName", "Shown"}} << ""
            << "Shown" << false << 0 << 1.0;
        QTest::newRow("no display name") << QJsonObject{{"displayName", ""}} << "gpt-6.3-astra"
                                         << "gpt-6.3-astra" << true << 3 << 0.8234567;
        QTest::newRow("credit above total")
            << QJsonObject{{"credit", 150000}, {"total", 100000}} << "gpt-6.3-astra"
            << "GPT-6.3 Astra" << true << 3 << 1.0;
        QTest::newRow("no credit") << QJsonObject{{"credit", 0}} << "gpt-6.3-astra"
                                   << "GPT-6.3 Astra" << false << 3 << 0.0;
        QTest::newRow("negative credit")
            << QJsonObject{{"credit", -5000}, {"total", 10000}} << "gpt-6.3-astra"
            << "GPT-6.3 Astra" << false << 3 << -0.5;
        QTest::newRow("no model") << QJsonObject{{"model", ""}} << ""
                                  << "GPT-6.3 Astra" << false << 3 << 0.8234567;
    }

    void derived()
    {
        QFETCH(QJsonObject, members);
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        relay.patchAccount("demo", members);
        QSignalSpy changed(&s, &Session::meChanged);
        s.runRefresh();
        QTRY_VERIFY(!s.busy());
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        if (!members.isEmpty()) QCOMPARE(changed.size(), 1);

        QTEST(s.model(), "model");
        QTEST(s.title(), "title");
        QTEST(s.usable(), "usable");
        QTEST(int(s.models().size()), "models");
        QTEST(int(s.modelList().size()), "models");
        QTEST(s.ratio(), "ratio");
        QCOMPARE(s.accountName(), QStringLiteral("demo"));
        QCOMPARE(s.profile(), Launcher::profile(relay.base(), 1001));
        QCOMPARE(s.profile().size(), 24);
    }

    void expiry_data()
    {
        QTest::addColumn<qint64>("ends"); // absolute; 0 with an offset means now + offset
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("whole"); // empty: only the prefix and suffix are fixed
        // Seconds until the line reads differently by the clock alone; -1: only a new record.
        QTest::addColumn<qint64>("turn");

        QTest::newRow("no end, nothing granted") << qint64(0) << qint64(0) << qint64(0) << ""
                                                 << "兑换积分后即可开始使用" << qint64(-1);
        QTest::newRow("no end, granted") << qint64(0) << qint64(0) << qint64(10000) << ""
                                         << "长期有效" << qint64(-1);
        QTest::newRow("long past") << qint64(946684800) << qint64(0) << qint64(10000) << ""
                                   << "已到期  ·  Jan 1, 2000 12:00 AM 到期" << qint64(-1);
        QTest::newRow("a second ago") << qint64(0) << qint64(-1) << qint64(10000) << "已到期  ·  "
                                      << "" << qint64(-1);
        QTest::newRow("one minute left")
            << qint64(0) << qint64(60) << qint64(10000) << "剩余 1 天  ·  "
            << "" << qint64(60);
        QTest::newRow("ten days and a minute")
            << qint64(0) << qint64(10 * 86400 + 60) << qint64(10000) << "剩余 11 天  ·  "
            << "" << qint64(60);
        QTest::newRow("a day and a half")
            << qint64(0) << qint64(86400 + 43200) << qint64(10000) << "剩余 2 天  ·  "
            << "" << qint64(43200);
    }

    void expiry()
    {
        QFETCH(qint64, ends);
        QFETCH(qint64, offset);
        QFETCH(qint64, total);
        QFETCH(QString, prefix);
        QFETCH(QString, whole);

        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        if (offset != 0) ends = QDateTime::currentSecsSinceEpoch() + offset;
        relay.patchAccount("demo", {{"ends", ends}, {"total", total}});
        s.runRefresh();
        QTRY_VERIFY(!s.busy());
        QVERIFY2(!s.failed(), qPrintable(s.notice()));

        if (!whole.isEmpty()) {
            QCOMPARE(s.expiry(), whole);
        } else {
            QVERIFY2(s.expiry().startsWith(prefix), qPrintable(s.expiry()));
            QVERIFY2(s.expiry().endsWith(QStringLiteral(" 到期")), qPrintable(s.expiry()));
            QVERIFY(s.expiry().size() > prefix.size() + 3);
        }

        QFETCH(qint64, turn);
        const std::optional<std::chrono::milliseconds> next = s.expiryTurn();
        QCOMPARE(next.has_value(), turn >= 0);
        if (next) {
            // The record was read a moment ago: the turn is at most that much nearer.
            QVERIFY2(*next <= std::chrono::seconds(turn) && *next > std::chrono::seconds(turn - 10),
                     qPrintable(QString::number(next->count())));
        }
    }

    // The validity line's time is hours and minutes in every locale, also in one whose short
    // time carries seconds.
    void expiryInLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("whole");
        // 2000-01-01 08:40:53 UTC
        QTest::newRow("C") << QLocale::c() << "已到期  ·  1 Jan 2000 08:40 到期";
        QTest::newRow("zh_CN") << QLocale(QLocale::Chinese, QLocale::China)
                               << "已到期  ·  2000年1月1日 08:40 到期";
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << "已到期  ·  Jan 1, 2000 8:40 AM 到期";
    }
    void expiryInLocale()
    {
        QFETCH(QLocale, locale);
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        relay.patchAccount("demo", {{"ends", qint64(946716053)}, {"total", 10000}});
        s.runRefresh();
        QTRY_VERIFY(!s.busy());
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QLocale::setDefault(locale);
        const QString line = s.expiry();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QTEST(line, "whole");
    }

    void redeem_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("page");

        QTest::newRow("trimmed") << " \tLUMORA-TRY-100 \n"
                                 << QJsonObject() << true << "兑换成功，100 积分已到账。" << false
                                 << "" << 0;
        QTest::newRow("refused, code kept") << "  NOPE-0000 " << QJsonObject() << true
                                            << "兑换码无效。" << true << "  NOPE-0000 " << 1;
        QTest::newRow("no message")
            << "LUMORA-TRY-100" << QJsonObject{{"omit", QJsonArray{"message"}}} << true << ""
            << false << "" << 0;
        QTest::newRow("blank") << " \n\t " << QJsonObject() << false << "untouched" << false
                               << " \n\t " << 1;
    }

    void redeem()
    {
        QFETCH(QString, typed);
        QFETCH(QJsonObject, fault);
        QFETCH(bool, sent);

        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const qint64 credit = s.me().n("credit");
        if (!fault.isEmpty()) relay.fault("/redeem", fault);
        s.setPage(1);
        s.setNotice("untouched");
        s.setCode(typed);
        s.redeem();
        QTRY_VERIFY(!s.busy());

        QTEST(s.notice(), "notice");
        QTEST(s.failed(), "failed");
        QTEST(s.code(), "left");
        QTEST(s.page(), "page");
        const QList<QJsonObject> calls = relay.requests("/redeem");
        QCOMPARE(calls.size(), sent ? 1 : 0);
        if (sent) QCOMPARE(bodyOf(calls[0]), (QJsonObject{{"code", typed.trimmed()}}));
        if (!s.failed() && sent) {
            QCOMPARE(s.me().n("credit"), credit + 100 * 10000);
        } else {
            QCOMPARE(s.me().n("credit"), credit);
        }
    }

    void customBounds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonValue>("custom"); // undefined: the seeded offer, min 100, max 100000
        QTest::addColumn<QString>("notice");    // empty: a checkout for `points` starts
        QTest::addColumn<qint64>("points");

        const QString seeded = QStringLiteral("自定义积分须为 100–100,000 的整数。");
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("below the minimum") << "99" << none << seeded << qint64(0);
        QTest::newRow("above the maximum") << "100001" << none << seeded << qint64(0);
        QTest::newRow("decimal point") << "100.5" << none << seeded << qint64(0);
        QTest::newRow("grouping separator") << "1,000" << none << seeded << qint64(0);
        QTest::newRow("inner space") << "1 000" << none << seeded << qint64(0);
        QTest::newRow("not a number") << "abc" << none << seeded << qint64(0);
        QTest::newRow("empty") << "" << none << seeded << qint64(0);
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << none << seeded << qint64(0);
        QTest::newRow("no offer") << "500" << QJsonValue(QJsonObject())
                                  << "自定义积分须为 1–0 的整数。" << qint64(0);
        QTest::newRow("wide offer")
            << "5" << QJsonValue(QJsonObject{{"min", 1000}, {"max", 2500000}})
            << "自定义积分须为 1,000–2,500,000 的整数。" << qint64(0);
        QTest::newRow("leading plus") << "+1000" << none << "" << qint64(1000);
        QTest::newRow("white space around") << " 2500\n" << none << "" << qint64(2500);
        QTest::newRow("the minimum") << "100" << none << "" << qint64(100);
    }

    void customBounds()
    {
        QFETCH(QString, typed);
        QFETCH(QJsonValue, custom);
        QFETCH(QString, notice);
        QFETCH(qint64, points);

        Relay relay;
        Session s(relay.base());
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        if (!custom.isUndefined()) {
            relay.patchAccount("demo", {{"custom", custom}});
            s.runRefresh();
            QTRY_VERIFY(!s.busy());
        }
        s.setCustomPoints(typed);
        s.rechargeCustom();
        QTRY_VERIFY(!s.busy());

        if (!notice.isEmpty()) {
            QCOMPARE(s.notice(), notice);
            QVERIFY(s.failed());
            QVERIFY(!s.paying());
            QCOMPARE(s.customPoints(), typed);
            QCOMPARE(relay.count("/billing/checkout"), 0);
            return;
        }
        QVERIFY2(s.paying(), qPrintable(s.notice()));
        QCOMPARE(s.payPlan(), QStringLiteral("custom"));
        const QList<QJsonObject> calls = relay.requests("/billing/checkout");
        QCOMPARE(calls.size(), 1);
        const QJsonValue sent = bodyOf(calls[0]).value("points");
        QVERIFY(sent.isDouble());
        QCOMPARE(qint64(sent.toDouble()), points);
    }

    void checkout_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("browserWorks");
        QTest::addColumn<bool>("paying");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("failed");

        QTest::newRow("opened") << "basic" << QJsonObject() << true << true << opened << false;
        QTest::newRow("browser refuses")
            << "basic" << QJsonObject() << false << true << "无法打开浏览器，请稍后重试。" << true;
        QTest::newRow("no url") << "basic" << QJsonObject{{"omit", QJsonArray{"url"}}} << true
                                << false << noCheckout << true;
        QTest::newRow("no id") << "basic" << QJsonObject{{"omit", QJsonArray{"id"}}} << true
                               << false << noCheckout << true;
        QTest::newRow("not a web page")
            << "basic"
            << QJsonObject{{"body", text({{"url", "file:///etc/passwd"}, {"id", "cs_1"}})}} << true
            << false << noCheckout << true;
        QTest::newRow("relay refuses")
            << "gone" << QJsonObject() << true << false << "套餐不存在或已下架。" << true;
        QTest::newRow("connection dropped")
            << "basic" << QJsonObject{{"drop", true}} << true << false << "" << true;
    }

    void checkout()
    {
        QFETCH(QString, plan);
        QFETCH(QJsonObject, fault);
        QFETCH(bool, browserWorks);
        QFETCH(bool, paying);
        QFETCH(QString, notice);
        QFETCH(bool, failed);

        Relay relay;
        Session s(relay.base());
        Browser browser;
        browser.works = browserWorks;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        if (!fault.isEmpty()) relay.fault("/billing/checkout", fault);
        s.recharge(::plan(plan));
        QVERIFY(s.busy());
        QTRY_VERIFY(!s.busy());

        QCOMPARE(s.paying(), paying);
        QCOMPARE(s.failed(), failed);
        if (!notice.isEmpty() || !failed) QCOMPARE(s.notice(), notice);
        if (failed && notice.isEmpty()) QVERIFY(!s.notice().isEmpty()); // the platform's words
        QCOMPARE(bodyOf(relay.requests("/billing/checkout").value(0)),
                 (QJsonObject{{"plan", plan}}));
        if (!paying) {
            QVERIFY(browser.opened.isEmpty());
            QCOMPARE(s.payPlan(), QString());
            QCOMPARE(s.payURL(), QString());
            return;
        }
        QCOMPARE(s.payPlan(), plan);
        QCOMPARE(browser.opened.size(), 1);
        QCOMPARE(browser.opened[0].toString(), s.payURL());
        QCOMPARE(s.payURL(), relay.base() + "/checkout/" + browser.checkoutId());

        // Opening again goes to the same page; a success adds no notice.
        browser.works = true;
        s.reopenPayment();
        QCOMPARE(browser.opened.size(), 2);
        QCOMPARE(browser.opened[1], browser.opened[0]);
        QCOMPARE(s.notice(), notice);
    }

    void paymentOpen()
    {
        Relay relay;
        Session s(relay.base());
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);

        s.recharge(Json(QJsonObject{{"name", "no id"}}));
        QVERIFY(!s.busy());

        s.recharge(QVariantMap{{"id", "pro"}});
        QTRY_VERIFY(!s.busy());
        QVERIFY(s.paying());
        const QString url = s.payURL();

        // While a payment is open, no second one starts and nothing is said.
        s.recharge(plan("basic"));
        s.setCustomPoints("500");
        s.rechargeCustom();
        QVERIFY(!s.busy());
        QCOMPARE(s.payPlan(), QStringLiteral("pro"));
        QCOMPARE(s.payURL(), url);
        QCOMPARE(s.notice(), opened);
        QCOMPARE(relay.count("/billing/checkout"), 1);

        s.cancelPayment();
        QVERIFY(!s.paying());
        QCOMPARE(s.payPlan(), QString());
        QCOMPARE(s.payURL(), QString());
        QCOMPARE(s.notice(),
                 QStringLiteral("已取消等待支付。如已完成付款，请点击「刷新」核对额度。"));
        QVERIFY(!s.failed());
        s.setNotice("after");
        s.cancelPayment();
        QCOMPARE(s.notice(), QStringLiteral("after"));
        s.reopenPayment();
        QCOMPARE(browser.opened.size(), 1);
    }

    void paidAtFirstWake()
    {
        Relay relay;
        Session s(relay.base(), {.watch = 1000ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        const qint64 credit = s.me().n("credit");
        QSignalSpy payment(&s, &Session::paymentChanged);
        s.recharge(plan("pro"));
        QVERIFY(payment.wait());
        QVERIFY(s.paying());
        relay.pay(browser.checkoutId());

        QTRY_VERIFY(!s.paying());
        QCOMPARE(s.notice(), paid);
        QVERIFY(!s.failed());
        QVERIFY(!s.me().contains("paid"));
        QCOMPARE(s.me().n("credit"), credit + 1000 * 10000);
        QCOMPARE(s.payPlan(), QString());
        QCOMPARE(s.payURL(), QString());
        const QList<QJsonObject> status = relay.requests("/billing/status");
        QCOMPARE(status.size(), 1);
        QCOMPARE(bodyOf(status[0]), (QJsonObject{{"id", browser.checkoutId()}}));
    }

    void refreshAppliesPaid()
    {
        Relay relay;
        Session s(relay.base());
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        s.recharge(plan("basic"));
        QTRY_VERIFY(s.paying() && !s.busy());
        relay.pay(browser.checkoutId());
        s.runRefresh();
        QTRY_VERIFY(!s.busy());
        QVERIFY(!s.paying());
        QCOMPARE(s.notice(), paid);
        QCOMPARE(relay.count("/billing/status"), 1);
        QCOMPARE(relay.count("/me"), 0);
    }

    // The credit poll asked about a checkout that the user then cancelled and replaced with a new
    // one: the late paid status of the old checkout must not end the new payment.
    void stalePaidStatus()
    {
        Relay relay;
        Session s(relay.base(), {.poll = 150ms, .watch = 60000ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        s.recharge(plan("basic"));
        QTRY_VERIFY(s.paying() && !s.busy());
        const QString first = browser.checkoutId();
        relay.pay(first);

        relay.fault("/billing/status", {{"delay", 800}, {"times", 1}});
        QTRY_COMPARE(relay.count("/billing/status"), 1); // the poll, waiting for its answer
        s.cancelPayment();
        s.recharge(plan("pro"));
        QTRY_VERIFY(s.paying() && !s.busy());
        const QString second = s.payURL();
        QVERIFY(browser.checkoutId() != first);

        // The old checkout's paid status arrives, and the poll reads the account after it.
        const int before = relay.count("/me");
        QTRY_VERIFY_WITH_TIMEOUT(relay.count("/me") > before, 10000);
        QVERIFY(s.paying());
        QCOMPARE(s.payURL(), second);
        QCOMPARE(s.payPlan(), QStringLiteral("pro"));
        QCOMPARE(s.notice(), opened);
        // The first payment's credits still show, through the account record.
        QTRY_COMPARE(s.me().n("total"), (1000 + 300) * 10000);
    }

    void failuresInARowOnly()
    {
        Relay relay;
        Session s(relay.base(), {.watch = 400ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        s.recharge(plan("basic"));
        QTRY_VERIFY(s.paying() && !s.busy());

        // Two failures, a success, two failures: the count starts again after the success.
        const QJsonObject failing{{"status", 503}, {"body", errorBody("稍后再试")}, {"times", 2}};
        relay.fault("/billing/status", failing);
        QTRY_VERIFY_WITH_TIMEOUT(relay.count("/billing/status") >= 3, 10000);
        relay.fault("/billing/status", failing);
        QTRY_VERIFY_WITH_TIMEOUT(relay.count("/billing/status") >= 6, 10000);
        QVERIFY(s.paying());
        QVERIFY(!s.failed());
        QCOMPARE(s.notice(), opened);

        relay.pay(browser.checkoutId());
        QTRY_VERIFY_WITH_TIMEOUT(!s.paying(), 10000);
        QCOMPARE(s.notice(), paid);
    }

    void threeFailuresEnd_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("relay error") << false;
        QTest::newRow("relay stopped") << true;
    }

    void threeFailuresEnd()
    {
        QFETCH(bool, stop);
        std::optional<Relay> relay(std::in_place);
        Session s(relay->base(), {.watch = 100ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        s.recharge(plan("basic"));
        QTRY_VERIFY(s.paying() && !s.busy());

        QString expected = QStringLiteral("支付网关繁忙");
        if (stop) {
            relay.reset();
            // The platform's own words: the watcher does not use the local-service text.
            expected = refusedDescription();
            QVERIFY(!expected.isEmpty());
            QVERIFY(expected != refused);
        } else {
            relay->fault("/billing/status", {{"status", 502}, {"body", errorBody(expected)}});
        }
        QTRY_VERIFY(!s.paying());
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), expected);
        QCOMPARE(s.payPlan(), QString());
        if (!stop) QCOMPARE(relay->count("/billing/status"), 3);
    }

    void busyWakeUpsAreFree()
    {
        Relay relay;
        Session s(relay.base(), {.watch = 200ms, .budget = 500ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        // An action that keeps the session busy for several watch periods, started the moment
        // the checkout opens, before the watcher's first wake-up.
        relay.fault("/redeem", {{"delay", 1500}});
        s.setCode("NOPE-0000");
        QSignalSpy payment(&s, &Session::paymentChanged);
        s.recharge(plan("basic"));
        QVERIFY(payment.wait());
        QVERIFY(s.paying());
        s.redeem();
        QVERIFY(s.busy());
        QSignalSpy idle(&s, &Session::busyChanged);
        QVERIFY(idle.wait(10000));
        QVERIFY(!s.busy());
        QCOMPARE(relay.count("/billing/status"), 0);
        QVERIFY(s.paying());

        // The whole budget is still there: two status requests, then the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!s.paying(), 10000);
        QCOMPARE(s.notice(), timedOut);
        QVERIFY(s.failed());
        QCOMPARE(relay.count("/billing/status"), 2);
    }

    void signOutEndsPayment()
    {
        Relay relay;
        Session s(relay.base(), {.watch = 100ms, .budget = 300ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        s.recharge(plan("basic"));
        QTRY_VERIFY(s.paying() && !s.busy());

        QCoro::waitFor(s.signOut());
        QVERIFY(!s.paying());
        QCOMPARE(s.payPlan(), QString());
        QCOMPARE(s.payURL(), QString());
        QCOMPARE(s.notice(), bye);
        const int asked = relay.count("/billing/status");
        QSignalSpy notices(&s, &Session::noticeChanged);
        QVERIFY(!notices.wait(1000)); // the watcher would have timed out by now
        QCOMPARE(s.notice(), bye);
        QCOMPARE(relay.count("/billing/status"), asked);
    }

    // A flow that was waiting on the relay when the account signed out ends without writing.
    void signOutRace_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("refresh") << "refresh";
        QTest::newRow("poll") << "poll";
        QTest::newRow("redeem") << "redeem";
        QTest::newRow("recharge") << "recharge";
        QTest::newRow("payment watcher") << "watcher";
    }

    void signOutRace()
    {
        QFETCH(QString, action);
        Relay relay;
        Session s(relay.base(), {.poll = action == "poll" ? 100ms : 30000ms, .watch = 100ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);

        // The relay answers late, and with a reply that would be accepted if it were read.
        QJsonObject record = s.record();
        record.insert("credit", 1);
        const int delay = 800;
        QString path;
        if (action == "refresh" || action == "poll") {
            path = "/me";
            relay.fault(path, {{"delay", delay}, {"body", text(record)}});
        } else if (action == "redeem") {
            path = "/redeem";
            record.insert("message", "兑换成功");
            relay.fault(path, {{"delay", delay}, {"body", text(record)}});
        } else if (action == "recharge") {
            path = "/billing/checkout";
            relay.fault(
                path,
                {{"delay", delay},
                 {"body", text({{"url", relay.base() + "/checkout/cs_late"}, {"id", "cs_late"}})}});
        } else {
            path = "/billing/status";
            record.insert("paid", true);
            relay.fault(path, {{"delay", delay}, {"body", text(record)}});
            s.recharge(plan("basic"));
            QTRY_VERIFY(s.paying() && !s.busy());
            browser.opened.clear();
        }

        if (action == "refresh") s.runRefresh();
        if (action == "redeem") {
            s.setCode("LUMORA-TRY-100");
            s.redeem();
        }
        if (action == "recharge") s.recharge(plan("basic"));
        QTRY_COMPARE(relay.count(path), 1);

        QCoro::waitFor(s.signOut());
        QCOMPARE(s.notice(), bye);
        QVERIFY(!s.failed());

        QSignalSpy me(&s, &Session::meChanged);
        QSignalSpy notice(&s, &Session::noticeChanged);
        QSignalSpy failed(&s, &Session::failedChanged);
        QSignalSpy payment(&s, &Session::paymentChanged);
        QSignalSpy page(&s, &Session::pageChanged);
        s.setPage(1);
        page.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 5000);
        QVERIFY(!me.wait(2 * delay)); // long past the late reply
        QVERIFY(s.me().isEmpty());
        QVERIFY(!s.isSigned());
        QCOMPARE(s.notice(), bye);
        QVERIFY(!s.failed());
        QVERIFY(!s.paying());
        QCOMPARE(s.page(), 1);
        QVERIFY(browser.opened.isEmpty());
        QCOMPARE(notice.size(), 0);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(payment.size(), 0);
        QCOMPARE(page.size(), 0);
    }

    // An action left waiting on a slow relay by a sign-out no longer holds the window: a sign-in
    // right after it goes to the relay at once, and the old action's late end changes nothing.
    void signInAfterSignOut_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path"); // the request the relay holds back
        QTest::newRow("refresh") << "refresh"
                                 << "/me";
        QTest::newRow("redeem") << "redeem"
                                << "/redeem";
        QTest::newRow("line test") << "line test"
                                   << "/v1/responses";
    }

    void signInAfterSignOut()
    {
        QFETCH(QString, action);
        QFETCH(QString, path);
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        relay.fault(path, {{"delay", 20000}});

        if (action == "refresh") s.runRefresh();
        if (action == "redeem") {
            s.setCode("LUMORA-TRY-100");
            s.redeem();
        }
        if (action == "line test") s.runLineTest();
        QTRY_COMPARE_WITH_TIMEOUT(relay.count(path), 1, 10000);
        QVERIFY(s.busy());

        QCoro::waitFor(s.signOut());
        QVERIFY(!s.busy());
        QCOMPARE(s.notice(), bye);
        s.setName("demo");
        s.setPassword("demo1234");
        s.runSignIn();
        QTRY_COMPARE(relay.count("/login"), 2);
        QTRY_VERIFY(s.isSigned());
        QTRY_VERIFY(!s.busy());
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QCOMPARE(s.notice(), QString());
        // The old action's request was given up, so nothing of it can still arrive.
        QTRY_VERIFY(relay.requests(path).constFirst().value("abandoned").toBool());
        QVERIFY(s.isSigned());
        QCOMPARE(s.code(), QString());
    }

    // Stopping the credit poll or the payment watcher, and signing out during an action, gives
    // up the relay request it waits on: the relay sees the connection closed before its answer.
    void stoppingAborts_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("path");
        QTest::newRow("poll, sign-out") << "poll"
                                        << "sign-out"
                                        << "/me";
        QTest::newRow("watcher, sign-out") << "watcher"
                                           << "sign-out"
                                           << "/billing/status";
        QTest::newRow("watcher, cancelled") << "watcher"
                                            << "cancel"
                                            << "/billing/status";
        QTest::newRow("refresh, sign-out") << "refresh"
                                           << "sign-out"
                                           << "/me";
    }

    void stoppingAborts()
    {
        QFETCH(QString, flow);
        QFETCH(QString, stop);
        QFETCH(QString, path);
        Relay relay;
        Session s(relay.base(), {.poll = flow == "poll" ? 100ms : 30000ms, .watch = 100ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        if (flow == "watcher") {
            s.recharge(plan("basic"));
            QTRY_VERIFY(s.paying() && !s.busy());
        }
        // Long enough that only a client giving up ends the request before the test does.
        relay.fault(path, {{"delay", 20000}});
        if (flow == "refresh") s.runRefresh();
        QTRY_COMPARE(relay.count(path), 1);

        if (stop == "sign-out") QCoro::waitFor(s.signOut());
        if (stop == "cancel") s.cancelPayment();
        QTRY_VERIFY(relay.requests(path).constFirst().value("abandoned").toBool());
        QCOMPARE(relay.count(path), 1);
    }

    void startRefuses_data()
    {
        QTest::addColumn<QJsonObject>("members");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("notice");

        const QString changed = QStringLiteral("额度或可用模型已变化，请刷新后重试。");
        QTest::newRow("credit used up") << QJsonObject{{"credit", 0}} << false << changed;
        QTest::newRow("default model changed")
            << QJsonObject{{"model", "gpt-6.2-sol"}} << false << changed;
        QTest::newRow("nothing granted any more") << QJsonObject{{"total", 0}} << false << changed;
        QTest::newRow("desktop application open")
            << QJsonObject() << true
            << QStringLiteral("请先保存工作并用 ⌘Q 退出 Codex，或使用终端模式。");
    }

    void startRefuses()
    {
        QFETCH(QJsonObject, members);
        QFETCH(bool, running);
        QFETCH(QString, notice);

        Machine machine;
        machine.install();
        if (running) machine.openDesktop();
        if (QTest::currentTestFailed()) return;
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        if (!members.isEmpty()) relay.patchAccount("demo", members);

        s.runStart();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 10000);
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), notice);
        QCOMPARE(relay.count("/me"), 1);
        QCOMPARE(relay.count("/launch"), 0);
        QVERIFY(!QFileInfo::exists(machine.profileFolder(s.profile())));
        QVERIFY(!Store::lookup(s.profile().toStdString()).has_value());
        QVERIFY(!QFileInfo::exists(machine.desktopLog()));
    }

    void desktopLaunch()
    {
        Machine machine;
        machine.install();
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QString profile = s.profile();

        s.runStart();
        QVERIFY(s.busy());
        s.runLineTest(); // dropped: one session task at a time
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QCOMPARE(s.notice(), QStringLiteral("启动请求已发送。请新建对话并在使用记录核对记录。"));
        QCOMPARE(relay.count("/probe"), 0);

        const QList<QJsonObject> launches = relay.requests("/launch");
        QCOMPARE(launches.size(), 1);
        QCOMPARE(bodyOf(launches[0]), (QJsonObject{{"model", "gpt-6.3-astra"}}));
        QCOMPARE(relay.count("/me"), 1); // re-read before, not after the launch
        const auto token = Store::lookup(profile.toStdString());
        QVERIFY(token.has_value());
        QVERIFY(QString::fromStdString(*token).startsWith("lt_"));
        const QString folder = machine.profileFolder(profile);
        QVERIFY(QFileInfo::exists(folder + "/config.toml"));
        QVERIFY(QFileInfo::exists(folder + "/ferrow-models.json"));
        QTRY_COMPARE(readFile(machine.desktopLog()), QFile::encodeName(folder));
    }

    void terminalLaunch()
    {
        Machine machine;
        machine.install();
        machine.openDesktop(); // Terminal mode does not care
        if (QTest::currentTestFailed()) return;
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        QSignalSpy asked(&s, &Session::folderAsked);

        // Cancelled: no task, the notice stays.
        s.setNotice("kept");
        s.terminal();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][0].toString(), QStringLiteral("在此启动 Codex"));
        s.answerFolder(QUrl());
        QVERIFY(!s.busy());
        QCOMPARE(s.notice(), QStringLiteral("kept"));

        const QString project = machine.at("project one");
        QVERIFY(QDir().mkpath(project));
        s.terminal();
        s.answerFolder(QUrl::fromLocalFile(project));
        QVERIFY(s.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QCOMPARE(s.notice(), QStringLiteral("启动请求已发送。请新建对话并在使用记录核对记录。"));
        QCOMPARE(relay.count("/launch"), 1);
        const QString folder = machine.profileFolder(s.profile());
        QTRY_COMPARE(readFile(machine.terminalLog()),
                     "-e\n" + QFile::encodeName(folder) + "/Open.command\n");
        QVERIFY(readFile(folder + "/Open.command").contains(QFile::encodeName(project)));
        QVERIFY(Store::lookup(s.profile().toStdString()).has_value());
        QVERIFY(!QFileInfo::exists(machine.desktopLog()));
    }

    // A project folder whose name is not UTF-8, handed over as the folder chooser gives it (a
    // file URL with the raw bytes escaped), is refused with the notice; the relay grants
    // nothing and no terminal opens.
    void terminalFolderNotUtf8()
    {
        Machine machine;
        machine.install();
        if (QTest::currentTestFailed()) return;
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QByteArray native = QFile::encodeName(machine.scratch.path()) + "/caf\xe9";
        QVERIFY(::mkdir(native.constData(), 0700) == 0);
        const auto remove = qScopeGuard([&native] { ::rmdir(native.constData()); });

        s.terminal();
        s.answerFolder(QUrl::fromEncoded("file://" + native.toPercentEncoding("/")));
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), QStringLiteral("无法使用该文件夹：名称不是有效的 UTF-8。"));
        QCOMPARE(relay.count("/launch"), 0);
        QVERIFY(!QFileInfo::exists(machine.terminalLog()));
    }

    void lineTest()
    {
        Machine machine;
        machine.install();
        machine.openDesktop(); // the line test does not care either
        if (QTest::currentTestFailed()) return;
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);

        s.runLineTest();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 30000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QCOMPARE(s.notice(), QStringLiteral("线路测试通过，已收到模型回复。"));
        const QList<QJsonObject> probes = relay.requests("/probe");
        QCOMPARE(probes.size(), 1);
        QCOMPARE(bodyOf(probes[0]), (QJsonObject{{"model", "gpt-6.3-astra"}}));
        const QList<QJsonObject> streamed = relay.requests("/v1/responses");
        QCOMPARE(streamed.size(), 1);
        QVERIFY(streamed[0].value("launchToken").toString().startsWith("lt_"));
        QCOMPARE(relay.count("/me"), 2); // re-read before and after
        QCOMPARE(relay.count("/launch"), 0);
        QVERIFY(!Store::lookup(s.profile().toStdString()).has_value());
        QVERIFY(!QFileInfo::exists(machine.profileFolder(s.profile())));
    }

    void noLaunchToken_data()
    {
        QTest::addColumn<bool>("test");
        QTest::newRow("launch") << false;
        QTest::newRow("line test") << true;
    }

    void noLaunchToken()
    {
        QFETCH(bool, test);
        Machine machine;
        machine.install();
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        relay.fault(test ? "/probe" : "/launch", {{"omit", QJsonArray{"token"}}});

        test ? s.runLineTest() : s.runStart();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 10000);
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), QStringLiteral("未获得启动授权。"));
        QCOMPARE(relay.count("/v1/responses"), 0);
        QVERIFY(!QFileInfo::exists(machine.profileFolder(s.profile())));
        QVERIFY(!Store::lookup(s.profile().toStdString()).has_value());
        QVERIFY(!QFileInfo::exists(machine.desktopLog()));
    }

    void launchOriginal()
    {
        Machine machine;
        machine.install();
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        s.setNotice("earlier");

        s.launchOriginal();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 10000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QCOMPARE(s.notice(), QString());
        QTRY_COMPARE(readFile(machine.desktopLog()), QByteArray("unset"));
        QCOMPARE(relay.log().size(), 1); // the sign-in only: the relay is not asked

        machine.openDesktop();
        if (QTest::currentTestFailed()) return;
        s.launchOriginal();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 10000);
        QVERIFY(s.failed());
        QCOMPARE(s.notice(),
                 QStringLiteral("请先保存工作并用 ⌘Q 退出 Codex，再切换。也可直接选择终端模式。"));
    }

    // Signing out while the relay is granting a launch: nothing is stored and Codex is not
    // started for the account that left.
    void signOutDuringLaunch()
    {
        Machine machine;
        machine.install();
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QString profile = s.profile();
        relay.fault("/launch", {{"delay", 800}});

        s.runStart();
        QTRY_COMPARE(relay.count("/launch"), 1);
        QCoro::waitFor(s.signOut());
        QCOMPARE(s.notice(), bye);
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 10000);
        QSignalSpy notice(&s, &Session::noticeChanged);
        QVERIFY(!notice.wait(1600)); // long past the late grant
        QCOMPARE(s.notice(), bye);
        QVERIFY(!s.failed());
        QVERIFY(!Store::lookup(profile.toStdString()).has_value());
        QVERIFY(!QFileInfo::exists(machine.profileFolder(profile)));
        QVERIFY(!QFileInfo::exists(machine.desktopLog()));
    }

    // The account record lost its id after a launch (a relay reply without "id"): sign-out still
    // deletes the launch token that was stored for the account.
    void signOutClearsStoredToken()
    {
        Machine machine;
        machine.install();
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QString profile = s.profile();
        s.runStart();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QVERIFY(Store::lookup(profile.toStdString()).has_value());

        relay.fault("/me", {{"omit", QJsonArray{"id"}}});
        s.runRefresh();
        QTRY_VERIFY(!s.busy());
        QVERIFY(s.profile() != profile);

        QCoro::waitFor(s.signOut());
        QVERIFY(!Store::lookup(profile.toStdString()).has_value());
        QVERIFY(!Store::lookup(s.profile().toStdString()).has_value());
    }
    void preferencesFile_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected"); // "~" is the home folder
        QTest::newRow("absolute") << true << QByteArray("/srv/conf/")
                                  << "/srv/conf/Lumora/preferences.json";
        QTest::newRow("unset") << false << QByteArray() << "~/.config/Lumora/preferences.json";
        QTest::newRow("empty") << true << QByteArray() << "~/.config/Lumora/preferences.json";
        QTest::newRow("relative, ignored")
            << true << QByteArray("conf") << "~/.config/Lumora/preferences.json";
    }

    void preferencesFile()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        ConfigHome config; // puts the variable back at the end
        if (set)
            qputenv("XDG_CONFIG_HOME", value);
        else
            qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(Preferences::file(), expected.replace(u'~', QDir::homePath()));
    }

    // The list is written without touching what else the file holds, readable by the user only;
    // what is not a profile id is not read back.
    void preferencesKeepTheRest()
    {
        ConfigHome config;
        QVERIFY(writeFile(config.file(), R"({"notifications": false, "profilesToClear": ["x"]})",
                          false));
        QVERIFY(QFile::setPermissions(config.file(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ReadGroup | QFile::ReadOther));
        Preferences preferences;
        QCOMPARE(preferences.pending(), QStringList());
        const QString id = QStringLiteral("0123456789abcdef01234567");
        QVERIFY(preferences.setPending({id, QStringLiteral("not an id"), id}));

        QCOMPARE(config.remembered(), QStringList{id});
        const QJsonObject written = QJsonDocument::fromJson(readFile(config.file())).object();
        QCOMPARE(written.value("notifications"), QJsonValue(false));
        QCOMPARE(mode(config.file()), 0600);
        QVERIFY(preferences.setPending({}));
        QCOMPARE(config.remembered(), QStringList());
        QCOMPARE(QJsonDocument::fromJson(readFile(config.file())).object(),
                 (QJsonObject{{"notifications", false}}));
    }

    // With the keyring locked, sign-out cannot delete the launch token. It says so, and it
    // remembers the profile id (never the token), which is cleared once the keyring is unlocked:
    // at the next start or sign-in. A start while the keyring is still locked keeps the id. A
    // launch that replaces the token meanwhile takes the id off the list, so that no later start
    // deletes the token that Codex now uses.
    void lockedSignOut_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("then");
        const QString kept =
            QStringLiteral("已退出登录，但钥匙串已锁定，本机的 Codex 启动凭证未能删除。");
        const QString keptUnconfirmed =
            QStringLiteral("本机已退出，服务端凭证撤销未确认，最长 24 小时过期；"
                           "钥匙串已锁定，本机的 Codex 启动凭证未能删除。");
        QTest::newRow("confirmed, cleared at the next start") << true << kept << "start";
        QTest::newRow("unconfirmed, cleared at the next sign-in")
            << false << keptUnconfirmed << "sign-in";
        QTest::newRow("a launch after unlocking keeps its token") << true << kept << "launch";
    }

    void lockedSignOut()
    {
        QFETCH(bool, confirmed);
        QFETCH(QString, notice);
        QFETCH(QString, then);

        ConfigHome config;
        Keyring keyring;
        QVERIFY2(keyring.ready(), keyring.error().constData());
        Machine machine;
        machine.install();
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QByteArray access = s.api().access.toUtf8();
        const QString profile = s.profile();
        const QByteArray token = "lt_kept_by_a_locked_keyring";
        Launcher::save(QString::fromLatin1(token), profile);
        QVERIFY2(keyring.lock(), keyring.error().constData());
        if (!confirmed) relay.fault("/logout", {{"status", 503}});

        QCoro::waitFor(s.signOut());
        QVERIFY(!s.isSigned());
        QCOMPARE(s.notice(), notice);
        QCOMPARE(keyring.items(profile), 1);
        QCOMPARE(config.remembered(), QStringList{profile});
        const QByteArray written = readFile(config.file());
        QVERIFY(!written.contains(token));
        QVERIFY(!written.contains(access));
        QCOMPARE(mode(config.file()), 0600);
        QCOMPARE(mode(QFileInfo(config.file()).absolutePath()), 0700);

        // The next start while the keyring is still locked: nothing is unlocked, the id is kept.
        Session next(relay.base());
        QCOMPARE(keyring.items(profile), 1);
        QCOMPARE(config.remembered(), QStringList{profile});

        if (then == "start") {
            QVERIFY2(keyring.unlock(), keyring.error().constData());
            QCOMPARE(keyring.items(profile), 1);
            Session later(relay.base());
            QCOMPARE(keyring.items(profile), 0);
            QCOMPARE(config.remembered(), QStringList());
        } else if (then == "sign-in") {
            QVERIFY2(keyring.unlock(), keyring.error().constData());
            SIGN_IN_DEMO(next);
            QCOMPARE(keyring.items(profile), 0);
            QCOMPARE(config.remembered(), QStringList());
        } else {
            SIGN_IN_DEMO(next); // still locked: the id is kept
            QCOMPARE(config.remembered(), QStringList{profile});
            QVERIFY2(keyring.unlock(), keyring.error().constData());
            next.runStart();
            QTRY_VERIFY_WITH_TIMEOUT(!next.busy(), 60000);
            QVERIFY2(!next.failed(), qPrintable(next.notice()));
            QCOMPARE(config.remembered(), QStringList());
            const auto launched = Store::lookup(profile.toStdString());
            QVERIFY(launched && *launched != token.toStdString());
            Session later(relay.base());
            QCOMPARE(keyring.items(profile), 1);
            QCOMPARE(Store::lookup(profile.toStdString()), launched);
        }
    }

    // A save into a locked keyring fails, and the profile's earlier item outlives the delete
    // before the add: its id is remembered, so that Codex does not go on with the stale token
    // once the keyring is unlocked.
    void lockedSave()
    {
        ConfigHome config;
        Keyring keyring;
        QVERIFY2(keyring.ready(), keyring.error().constData());
        Machine machine;
        machine.install();
        Relay relay;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QString profile = s.profile();
        s.runStart();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        const auto earlier = Store::lookup(profile.toStdString());
        QVERIFY(earlier.has_value());
        QTRY_VERIFY(QFileInfo::exists(machine.desktopLog()));
        QVERIFY(QFile::remove(machine.desktopLog()));

        QVERIFY2(keyring.lock(), keyring.error().constData());
        s.runStart();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), QStringLiteral("无法写入钥匙串，请检查系统授权。"));
        QCOMPARE(relay.count("/launch"), 2);
        QCOMPARE(keyring.items(profile), 1); // the earlier token, locked away
        QCOMPARE(config.remembered(), QStringList{profile});
        QVERIFY(!readFile(config.file()).contains(QByteArray::fromStdString(*earlier)));
        QVERIFY(!QFileInfo::exists(machine.desktopLog())); // Codex was not started

        QVERIFY2(keyring.unlock(), keyring.error().constData());
        Session later(relay.base());
        QCOMPARE(keyring.items(profile), 0);
        QCOMPARE(config.remembered(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
