// The program entry and token store: the profile id, save/clear against the real Secret Service,
// provider-auth mode of the built executable (output bytes, silence on failure, no Qt loaded,
// interplay with secret-tool), the argument rule, and the start-up check of the settings file.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include "launcher/Launcher.h"
#include "launcher/Store.h"
#include "service/Issue.h"
#include "tests/support/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

Ran run(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(30000)) return {};
    process.write(input);
    process.closeWriteChannel();
    return finishWithin(process, 60000);
}

// Runs `program` as the application: it counts as started once its main window, titled
// "Lumora", is mapped on the test display (the application never ends by itself, so it is
// stopped then). Otherwise it is the finished process's result. `started` says which.
Ran runApplication(const QString &program, const QStringList &args, bool &started)
{
    started = false;
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(30000)) return {};
    process.closeWriteChannel();
    for (int tries = 0; tries < 300 && !started; ++tries) {
        if (process.waitForFinished(100)) break;
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--pid"), QString::number(process.processId()),
                      QStringLiteral("--name"), QStringLiteral("^Lumora$")});
        started = search.waitForFinished(5000) && search.exitCode() == 0 &&
                  !search.readAllStandardOutput().trimmed().isEmpty();
    }
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
        return {0, process.readAllStandardOutput(), process.readAllStandardError()};
    }
    if (process.exitStatus() != QProcess::NormalExit) return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QString lumora()
{
    return qEnvironmentVariable("LUMORA_BIN");
}

// A profile id of its own for each case, so that cases never see each other's items.
QString freshAccount()
{
    return Launcher::profile(QStringLiteral("https://entry.test"),
                             qint64(QRandomGenerator::global()->generate64() >> 1));
}

Ran secretTool(const QStringList &args, const QByteArray &input = {})
{
    return run(QStringLiteral("secret-tool"), args, input);
}

const QStringList key(const QString &account)
{
    return {QStringLiteral("service"), QStringLiteral("app.ferrow.mac"), QStringLiteral("account"),
            account};
}

// How many items carry exactly this service and account, in any collection, locked or not.
int items(const QString &account)
{
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    if (!service) return -1;
    const QByteArray id = account.toUtf8();
    GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char *>("service"),
                        const_cast<char *>("app.ferrow.mac"));
    g_hash_table_insert(attributes, const_cast<char *>("account"), const_cast<char *>(id.data()));
    GList *found = secret_service_search_sync(service, nullptr, attributes, SECRET_SEARCH_ALL,
                                              nullptr, nullptr);
    const int count = int(g_list_length(found));
    g_list_free_full(found, g_object_unref);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    return count;
}

// A copy of the installed layout (bin/lumora, lib/lumora/liblumora-app.so,
// share/lumora/lumora.conf) in a temporary folder, so that a case can give the program settings of
// its own.
class Tree
{
public:
    // `settings` is the content of lumora.conf; a null array leaves the file out.
    explicit Tree(const QByteArray &settings)
    {
        const QString root = dir.path();
        QDir().mkpath(root + QStringLiteral("/bin"));
        QDir().mkpath(root + QStringLiteral("/lib/lumora"));
        QDir().mkpath(root + QStringLiteral("/share/lumora"));
        const QString built = QFileInfo(lumora()).absolutePath();
        ok = QFile::copy(lumora(), program()) &&
             QFile::copy(built + QStringLiteral("/../lib/lumora/liblumora-app.so"),
                         root + QStringLiteral("/lib/lumora/liblumora-app.so"));
        if (!settings.isNull()) {
            QFile file(this->settings());
            ok = ok && file.open(QIODevice::WriteOnly) && file.write(settings) == settings.size();
        }
    }

    QString program() const { return dir.path() + QStringLiteral("/bin/lumora"); }
    QString settings() const { return dir.path() + QStringLiteral("/share/lumora/lumora.conf"); }

    bool ok = false;

private:
    QTemporaryDir dir;
};

// A collection of its own in gnome-keyring, made with a password through gnome-keyring's own
// interface so that no prompt is needed; the login collection stays untouched. Deleted again at
// the end.
class Collection
{
public:
    Collection()
    {
        service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &failure);
        if (!service) return;
        SecretValue *master = secret_value_new("collection-test", -1, "text/plain");
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
                              g_variant_new_string("lumora test"));
        GVariant *made = g_dbus_proxy_call_sync(
            G_DBUS_PROXY(service),
            "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface.CreateWithMasterPassword",
            g_variant_new("(a{sv}@(oayays))", &properties,
                          secret_service_encode_dbus_secret(service, master)),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &failure);
        secret_value_unref(master);
        if (!made) return;
        const char *text = nullptr;
        g_variant_get(made, "(&o)", &text);
        path = text;
        g_variant_unref(made);
    }

    ~Collection()
    {
        restoreDefault();
        if (!path.isEmpty())
            call("org.freedesktop.secrets", path.constData(), "org.freedesktop.Secret.Collection",
                 "Delete", nullptr);
        g_clear_error(&failure);
        if (service) g_object_unref(service);
    }

    bool made() const { return !path.isEmpty(); }
    QByteArray error() const { return failure ? QByteArray(failure->message) : QByteArray(); }

    bool store(const QString &account, const char *secret)
    {
        const QByteArray id = account.toUtf8();
        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char *>("service"),
                            const_cast<char *>("app.ferrow.mac"));
        g_hash_table_insert(attributes, const_cast<char *>("account"),
                            const_cast<char *>(id.data()));
        SecretValue *value = secret_value_new(secret, -1, "text/plain");
        const bool stored = secret_service_store_sync(service, nullptr, attributes, path.data(),
                                                      "x", value, nullptr, &failure);
        secret_value_unref(value);
        g_hash_table_unref(attributes);
        return stored;
    }

    bool lock()
    {
        const gchar *paths[] = {path.constData(), nullptr};
        gchar **locked = nullptr;
        const int count =
            secret_service_lock_dbus_paths_sync(service, paths, nullptr, &locked, &failure);
        g_strfreev(locked);
        return count == 1;
    }

    // From now on, a prompt of the Secret Service fails at once instead of waiting for a person:
    // the bus starts the prompter without a display. This only touches the throwaway test bus.
    void refusePrompts()
    {
        call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "UpdateActivationEnvironment",
             g_variant_new_parsed("({'DISPLAY': '', 'WAYLAND_DISPLAY': ''},)"));
    }

    bool becomeDefault()
    {
        gchar *current =
            secret_service_read_alias_dbus_path_sync(service, "default", nullptr, &failure);
        if (!current) return false;
        earlierDefault = current;
        g_free(current);
        return secret_service_set_alias_to_dbus_path_sync(service, "default", path.constData(),
                                                          nullptr, &failure);
    }

    void restoreDefault()
    {
        if (earlierDefault.isEmpty()) return;
        secret_service_set_alias_to_dbus_path_sync(service, "default", earlierDefault.constData(),
                                                   nullptr, nullptr);
        earlierDefault.clear();
    }

private:
    void call(const char *name, const char *object, const char *interface, const char *method,
              GVariant *args)
    {
        GVariant *reply = g_dbus_connection_call_sync(
            g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), name, object, interface, method,
            args, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
    }

    SecretService *service = nullptr;
    GError *failure = nullptr;
    QByteArray path;
    QByteArray earlierDefault;
};

bool oneLineNaming(const QByteArray &err, const QByteArray &name)
{
    return err.endsWith('\n') && err.count('\n') == 1 && err.contains(name);
}

} // namespace

class TestEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(lumora()).isExecutable(), "LUMORA_BIN must name the built program");
        QVERIFY2(items(QStringLiteral("none")) == 0, "needs a running, unlocked Secret Service");
    }

    void profile_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("abc#7") << "abc" << qint64(7) << "fe7911a996b2730933186a5a";
        QTest::newRow("id 0") << "abc" << qint64(0) << "ba27d646f0befa9e127d0fbb";
        QTest::newRow("negative id") << "abc" << qint64(-7) << "6fcb7a30ed87285d976694e6";
        QTest::newRow("default relay, no id")
            << "http://127.0.0.1:8787" << qint64(0) << "d3398d28df1d7352dbd4790e";
        QTest::newRow("largest id")
            << "https://relay.example" << qint64(9223372036854775807) << "26dd150781867648d1c9213d";
        QTest::newRow("smallest id") << "https://relay.example" << qint64(-9223372036854775807 - 1)
                                     << "d7432a02d8794bbe4c9f0362";
        QTest::newRow("non-ASCII base, UTF-8 bytes hashed")
            << "https://中继.example" << qint64(42) << "29f2d6fe5b7f99c177fec971";
    }

    void profile()
    {
        QFETCH(QString, base);
        QFETCH(qint64, id);
        QFETCH(QString, expected);
        const QString got = Launcher::profile(base, id);
        QCOMPARE(got, expected);
        static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{24}$"));
        QVERIFY(shape.match(got).hasMatch());
    }

    void saveTwiceKeepsOneItemWithTheSecondValue()
    {
        const QString account = freshAccount();
        Launcher::save(QStringLiteral("first"), account);
        Launcher::save(QStringLiteral("second"), account);
        QCOMPARE(items(account), 1);
        const Ran read = run(lumora(), {QStringLiteral("--provider-auth"), account});
        QCOMPARE(read.status, 0);
        QCOMPARE(read.out, QByteArray("second"));
        Launcher::clear(account);
        QCOMPARE(items(account), 0);
    }

    void clearWithoutItemIsQuiet()
    {
        const QString account = freshAccount();
        Launcher::clear(account);
        QCOMPARE(items(account), 0);
    }

    void providerAuthPrintsExactBytes_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::newRow("ascii") << QByteArray("lt_0123456789abcdef");
        QTest::newRow("non-ASCII") << QByteArray("令牌-tök€n");
        QTest::newRow("spaces inside") << QByteArray("a b\tc");
    }

    void providerAuthPrintsExactBytes()
    {
        QFETCH(QByteArray, token);
        const QString account = freshAccount();
        Launcher::save(QString::fromUtf8(token), account);
        const Ran read = run(lumora(), {QStringLiteral("--provider-auth"), account});
        Launcher::clear(account);
        QCOMPARE(read.status, 0);
        QCOMPARE(read.out, token); // nothing added, no newline
        QCOMPARE(read.err, QByteArray());
    }

    void providerAuthWithoutItemFailsSilently()
    {
        const Ran read = run(lumora(), {QStringLiteral("--provider-auth"), freshAccount()});
        QCOMPARE(read.status, 1);
        QCOMPARE(read.out, QByteArray());
        QCOMPARE(read.err, QByteArray());
    }

    void providerAuthWithoutSecretServiceFailsSilently()
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") +
                                                                   QDir::tempPath() +
                                                                   QStringLiteral("/no-bus-here"));
        process.setProcessEnvironment(env);
        process.start(lumora(), {QStringLiteral("--provider-auth"), freshAccount()});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(process.readAllStandardError(), QByteArray());
    }

    // An item in a locked collection is not read, and reading it raises no unlock prompt (the
    // process ends by itself with status 1 and says nothing).
    void providerAuthLeavesLockedCollectionAlone()
    {
        Collection box;
        QVERIFY2(box.made(), box.error().constData());
        const QString account = freshAccount();
        QVERIFY2(box.store(account, "in-a-locked-collection"), box.error().constData());
        QVERIFY2(box.lock(), box.error().constData());

        const Ran read = run(lumora(), {QStringLiteral("--provider-auth"), account});
        QCOMPARE(items(account), 1); // the item is there, only locked
        QCOMPARE(read.status, 1);
        QCOMPARE(read.out, QByteArray());
        QCOMPARE(read.err, QByteArray());
    }

    // A save whose add fails reports its fixed message, and the earlier item is gone all the
    // same (it was deleted first). The add fails here because the default collection is locked
    // and the unlock prompt cannot be shown.
    void failedSaveLeavesNoItem()
    {
        const QString account = freshAccount();
        Launcher::save(QStringLiteral("earlier"), account);
        QCOMPARE(items(account), 1);

        Collection box;
        QVERIFY2(box.made(), box.error().constData());
        QVERIFY2(box.lock(), box.error().constData());
        box.refusePrompts();
        QVERIFY2(box.becomeDefault(), box.error().constData());

        QString message;
        try {
            Launcher::save(QStringLiteral("later"), account);
        } catch (const Issue &issue) {
            message = issue.text;
        }
        box.restoreDefault();
        QCOMPARE(message, QStringLiteral("无法写入钥匙串，请检查系统授权。"));
        QCOMPARE(items(account), 0);
    }

    void secretToolItemIsReadByProviderAuth_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::newRow("text") << QByteArray("from-secret-tool-€");
        QTest::newRow("trailing newline kept") << QByteArray("abc\n");
        QTest::newRow("bytes that are not UTF-8") << QByteArray("\xff\xfe\x01z");
    }

    void secretToolItemIsReadByProviderAuth()
    {
        QFETCH(QByteArray, token);
        const QString account = freshAccount();
        const Ran stored = secretTool(
            QStringList{QStringLiteral("store"), QStringLiteral("--label"), QStringLiteral("x")} +
                key(account),
            token);
        QCOMPARE(stored.status, 0);
        const Ran read = run(lumora(), {QStringLiteral("--provider-auth"), account});
        Launcher::clear(account);
        QCOMPARE(read.status, 0);
        QCOMPARE(read.out, token);
        QCOMPARE(items(account), 0); // clear removes items made by other clients too
    }

    void savedItemIsReadBySecretTool()
    {
        const QString account = freshAccount();
        Launcher::save(QStringLiteral("saved-by-lumora-令牌"), account);
        const Ran read = secretTool(QStringList{QStringLiteral("lookup")} + key(account));
        Launcher::clear(account);
        QCOMPARE(read.status, 0);
        QCOMPARE(read.out, QStringLiteral("saved-by-lumora-令牌").toUtf8());
    }

    // Provider-auth mode never loads Qt: the executable depends on no Qt library at all and
    // loads the application library only in application mode.
    void entryLinksNoQt()
    {
        const Ran deps = run(QStringLiteral("ldd"), {lumora()});
        QCOMPARE(deps.status, 0);
        QVERIFY(deps.out.contains("libsecret-1"));
        QVERIFY2(!deps.out.contains("libQt"), deps.out.constData());
    }

    void otherArgumentsStartTheApplication_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no arguments") << QStringList{};
        QTest::newRow("--provider-auth alone") << QStringList{"--provider-auth"};
        QTest::newRow("an extra argument") << QStringList{"--provider-auth", "ID", "more"};
        QTest::newRow("capitalised") << QStringList{"--Provider-Auth", "ID"};
        QTest::newRow("upper case") << QStringList{"--PROVIDER-AUTH", "ID"};
        QTest::newRow("profile id first") << QStringList{"ID", "--provider-auth"};
    }

    void otherArgumentsStartTheApplication()
    {
        QFETCH(QStringList, args);
        const QString account = freshAccount();
        args.replaceInStrings(QStringLiteral("ID"), account);
        Launcher::save(QStringLiteral("must-not-be-printed"), account);

        // A refused endpoint stops the application's start: proof that it was the one started.
        Tree refused("RelayEndpoint=http://localhost:8787\n");
        QVERIFY(refused.ok);
        const Ran stopped = run(refused.program(), args);
        QCOMPARE(stopped.status, 2);
        QVERIFY2(oneLineNaming(stopped.err, "RelayEndpoint"), stopped.err.constData());
        QCOMPARE(stopped.out, QByteArray());

        Tree valid("RelayEndpoint=http://127.0.0.1:8787\n");
        QVERIFY(valid.ok);
        bool window = false;
        const Ran started = runApplication(valid.program(), args, window);
        Launcher::clear(account);
        QVERIFY(window);
        QVERIFY(!started.out.contains("must-not-be-printed"));
        QVERIFY(!started.err.contains("must-not-be-printed"));
    }

    void settingsDecideTheStart_data()
    {
        QTest::addColumn<QByteArray>("settings"); // null: no file
        QTest::addColumn<bool>("starts");
        QTest::newRow("http on 127.0.0.1")
            << QByteArray("RelayEndpoint=http://127.0.0.1:8787\n") << true;
        QTest::newRow("https, comments, blank lines, spaces")
            << QByteArray("# relay\n\n  RelayEndpoint = https://relay.example:8443  \r\n") << true;
        QTest::newRow("no final newline")
            << QByteArray("RelayEndpoint=https://relay.example") << true;
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray("") << false;
        QTest::newRow("setting absent") << QByteArray("Other=1\n") << false;
        QTest::newRow("empty value") << QByteArray("RelayEndpoint=\n") << false;
        QTest::newRow("loopback name refused")
            << QByteArray("RelayEndpoint=http://localhost:8787\n") << false;
        QTest::newRow("plain http elsewhere refused")
            << QByteArray("RelayEndpoint=http://relay.example\n") << false;
        QTest::newRow("trailing slash refused")
            << QByteArray("RelayEndpoint=https://relay.example/\n") << false;
        QTest::newRow("user and password refused")
            << QByteArray("RelayEndpoint=https://me:hunter2@relay.example\n") << false;
        QTest::newRow("not a URL") << QByteArray("RelayEndpoint=relay\n") << false;
        QTest::newRow("given twice")
            << QByteArray("RelayEndpoint=https://a.example\nRelayEndpoint=https://b.example\n")
            << false;
        QTest::newRow("line without =")
            << QByteArray("RelayEndpoint https://relay.example\n") << false;
        QTest::newRow("not UTF-8") << QByteArray("RelayEndpoint=https://r\xff.example\n") << false;
    }

    void settingsDecideTheStart()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, starts);
        Tree tree(settings);
        QVERIFY(tree.ok);
        bool window = false;
        const Ran result = runApplication(tree.program(), {}, window);
        QCOMPARE(window, starts);
        if (starts) {
            QCOMPARE(result.err, QByteArray());
        } else {
            QCOMPARE(result.status, 2);
            QVERIFY2(oneLineNaming(result.err, "RelayEndpoint"), result.err.constData());
            QVERIFY(!result.err.contains("hunter2"));
        }
        QCOMPARE(result.out, QByteArray());
    }

    void unreadableSettingsStopTheStart()
    {
        // A folder where the file should be cannot be read, even by a privileged user.
        Tree tree(QByteArray{});
        QVERIFY(tree.ok);
        QVERIFY(QDir().mkpath(tree.settings()));
        const Ran result = run(tree.program(), {});
        QCOMPARE(result.status, 2);
        QVERIFY2(oneLineNaming(result.err, "RelayEndpoint"), result.err.constData());
    }

    void missingApplicationLibraryIsReported()
    {
        Tree tree("RelayEndpoint=http://127.0.0.1:8787\n");
        QVERIFY(tree.ok);
        QVERIFY(QFile::remove(QFileInfo(tree.program()).absolutePath() +
                              QStringLiteral("/../lib/lumora/liblumora-app.so")));
        const Ran result = run(tree.program(), {});
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.endsWith('\n') && result.err.count('\n') == 1, result.err.constData());
        // Provider-auth mode does not need the library.
        const Ran auth = run(tree.program(), {QStringLiteral("--provider-auth"), freshAccount()});
        QCOMPARE(auth.status, 1);
        QCOMPARE(auth.err, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestEntry)
#include "test_entry.moc"
