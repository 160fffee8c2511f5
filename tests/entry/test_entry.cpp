// The program entry and token store: the profile id, save/clear against the real Secret Service,
// provider-auth mode of the built executable (output bytes, one line on stderr and nothing on
// stdout on failure, no Qt loaded, interplay with secret-tool), the command line, the start
// without a display, the settings files' lookup and the start-up check of the settings, and the
// configure-time check of the relay address.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include "launcher/Launcher.h"
#include "launcher/Store.h"
#include "launcher/Texts.h"
#include "service/Gateway.h"
#include "service/Issue.h"
#include "session/Settings.h"
#include "tests/support/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// `environment` changes the test's own: a name with a null value is removed.
Ran run(const QString &program, const QStringList &args, const QByteArray &input = {},
        const QHash<QString, QString> &environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForStarted(30000)) return {};
    process.write(input);
    process.closeWriteChannel();
    return finishWithin(process, 60000);
}

// Runs `program` as the application: it counts as started once its main window, titled
// "Lumora", is mapped on the test display (the application never ends by itself, so it is
// stopped then). Otherwise it is the finished process's result. `started` says which.
Ran runApplication(const QString &program, const QStringList &args, bool &started,
                   const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    started = false;
    QProcess process;
    process.setProcessEnvironment(env);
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

const QByteArray noToken = "Lumora：此账号没有启动凭证，请在 Lumora 中重新启动 Codex。\n";
const QByteArray lockedKeyring = "Lumora：钥匙串已锁定，请解锁后重试。\n";

// The usage as --help prints it.
QByteArray usage()
{
    return run(lumora(), {QStringLiteral("--help")}).out;
}

// Writes `content` to `path`, making its folder.
bool put(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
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

    // Codex shows the user only that its auth command failed, and what it said on stderr.
    void providerAuthWithoutItemSaysWhatToDo()
    {
        const Ran read = run(lumora(), {QStringLiteral("--provider-auth"), freshAccount()});
        QCOMPARE(read.status, 1);
        QCOMPARE(read.out, QByteArray());
        QCOMPARE(read.err, noToken);
    }

    void providerAuthWithoutSecretServiceSaysSo()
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
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(oneLineNaming(err, "Secret Service"), err.constData());
    }

    // An item in a locked collection is not read, and reading it raises no unlock prompt (the
    // process ends by itself with status 1 and says in one line that the keyring is locked).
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
        QCOMPARE(read.err, lockedKeyring);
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
        QCOMPARE(message, Texts::Launcher::keyringWrite);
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

    void startArgumentsStartTheApplication_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no arguments") << QStringList{};
        QTest::newRow("--background") << QStringList{"--background"};
    }

    void startArgumentsStartTheApplication()
    {
        QFETCH(QStringList, args);
        // A refused endpoint stops the application's start: proof that it was the one started.
        Tree refused("RelayEndpoint=http://localhost:8787\n");
        QVERIFY(refused.ok);
        const Ran stopped = run(refused.program(), args);
        QCOMPARE(stopped.status, 2);
        QVERIFY2(oneLineNaming(stopped.err, "RelayEndpoint"), stopped.err.constData());
        QCOMPARE(stopped.out, QByteArray());
    }

    // Anything but the argument lists of the usage is refused before any mode starts: the usage
    // on stderr, status 2, nothing on stdout, and no token read.
    void otherArgumentsAreUsageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("named"); // what the first line names
        QTest::newRow("--provider-auth alone")
            << QStringList{"--provider-auth"} << QByteArray("--provider-auth");
        QTest::newRow("--provider-auth with an empty id")
            << QStringList{"--provider-auth", ""} << QByteArray("--provider-auth");
        QTest::newRow("an extra argument")
            << QStringList{"--provider-auth", "ID", "more"} << QByteArray("more");
        QTest::newRow("capitalised")
            << QStringList{"--Provider-Auth", "ID"} << QByteArray("--Provider-Auth");
        QTest::newRow("upper case")
            << QStringList{"--PROVIDER-AUTH", "ID"} << QByteArray("--PROVIDER-AUTH");
        QTest::newRow("profile id first")
            << QStringList{"ID", "--provider-auth"} << QByteArray("ID");
        QTest::newRow("joined with =")
            << QStringList{"--provider-auth=ID"} << QByteArray("--provider-auth=");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << QByteArray("--bogus");
        QTest::newRow("unknown short option") << QStringList{"-x"} << QByteArray("-x");
        QTest::newRow("--help with more") << QStringList{"--help", "x"} << QByteArray("x");
        QTest::newRow("-v with more") << QStringList{"-v", "-h"} << QByteArray("-h");
        QTest::newRow("--background twice")
            << QStringList{"--background", "--background"} << QByteArray("--background");
        QTest::newRow("a Qt option") << QStringList{"-platform", "xcb"} << QByteArray("-platform");
    }

    void otherArgumentsAreUsageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, named);
        const QString account = freshAccount();
        args.replaceInStrings(QStringLiteral("ID"), account);
        named.replace("ID", account.toUtf8());
        Launcher::save(QStringLiteral("must-not-be-printed"), account);
        // Without a display too: the refusal comes before anything needs one.
        const Ran ran = run(lumora(), args, {},
                            {{QStringLiteral("DISPLAY"), QString()},
                             {QStringLiteral("WAYLAND_DISPLAY"), QString()}});
        Launcher::clear(account);
        QCOMPARE(ran.status, 2);
        QCOMPARE(ran.out, QByteArray());
        const qsizetype end = ran.err.indexOf('\n');
        QVERIFY2(end > 0 && ran.err.left(end).contains(named), ran.err.constData());
        QVERIFY2(ran.err.endsWith(usage()), ran.err.constData());
        QVERIFY(!ran.err.contains("must-not-be-printed"));
    }

    // -h and -v are --help and --version; none of them needs a display.
    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("same");
        QTest::newRow("-h") << "-h"
                            << "--help";
        QTest::newRow("-v") << "-v"
                            << "--version";
    }

    void helpAndVersion()
    {
        QFETCH(QString, option);
        QFETCH(QString, same);
        const QHash<QString, QString> noDisplay{{QStringLiteral("DISPLAY"), QString()},
                                                {QStringLiteral("WAYLAND_DISPLAY"), QString()}};
        const Ran alias = run(lumora(), {option}, {}, noDisplay);
        const Ran full = run(lumora(), {same}, {}, noDisplay);
        QCOMPARE(alias.status, 0);
        QCOMPARE(full.status, 0);
        QCOMPARE(alias.err, QByteArray());
        QCOMPARE(alias.out, full.out);
        if (same == u"--version")
            QCOMPARE(alias.out, QByteArray("Lumora " LUMORA_VERSION "\n"));
        else
            QVERIFY(alias.out.startsWith("用法：lumora"));
    }

    // Without a graphical session the application says so in one line and exits with 2: no
    // display set at all, or one that cannot be reached (Qt would abort there).
    void applicationWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("display"); // null: DISPLAY unset
        QTest::addColumn<QByteArray>("named");
        QTest::newRow("no display") << QStringList{} << QString() << QByteArray("DISPLAY");
        QTest::newRow("no display, --background")
            << QStringList{"--background"} << QString() << QByteArray("DISPLAY");
        QTest::newRow("a display nobody serves") << QStringList{} << ":4711" << QByteArray(":4711");
    }

    void applicationWithoutDisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, display);
        QFETCH(QByteArray, named);
        QHash<QString, QString> env{{QStringLiteral("DISPLAY"), display},
                                    {QStringLiteral("WAYLAND_DISPLAY"), QString()}};
        if (display.isNull()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
        const Ran ran = run(lumora(), args, {}, env);
        QCOMPARE(ran.status, 2);
        QCOMPARE(ran.out, QByteArray());
        QVERIFY2(ran.err.startsWith("Lumora：") && oneLineNaming(ran.err, named),
                 ran.err.constData());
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

    // The settings files in the order they are looked for: the user's, each of the desktop's,
    // the system's, the build's own default. Relative folders in the variables are ignored.
    void settingsFilesInOrder_data()
    {
        QTest::addColumn<QString>("configHome"); // null: unset
        QTest::addColumn<QString>("configDirs"); // null: unset
        QTest::addColumn<QStringList>("expected");
        const QString self = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                             QStringLiteral("/../share/lumora/lumora.conf"));
        const QString etc = QStringLiteral("/etc/lumora/lumora.conf");
        const QString home = QDir::homePath();
        QTest::newRow("both set") << "/u/config"
                                  << "/d/one:/d/two"
                                  << QStringList{"/u/config/Lumora/lumora.conf",
                                                 "/d/one/Lumora/lumora.conf",
                                                 "/d/two/Lumora/lumora.conf", etc, self};
        QTest::newRow("relative and empty entries ignored")
            << "relative"
            << "/d/one::relative:/d/two/"
            << QStringList{home + "/.config/Lumora/lumora.conf", "/d/one/Lumora/lumora.conf",
                           "/d/two/Lumora/lumora.conf", etc, self};
        QTest::newRow("both unset") << QString() << QString()
                                    << QStringList{home + "/.config/Lumora/lumora.conf",
                                                   "/etc/xdg/Lumora/lumora.conf", etc, self};
    }

    void settingsFilesInOrder()
    {
        QFETCH(QString, configHome);
        QFETCH(QString, configDirs);
        QFETCH(QStringList, expected);
        const QByteArray earlierHome = qgetenv("XDG_CONFIG_HOME");
        const QByteArray earlierDirs = qgetenv("XDG_CONFIG_DIRS");
        const auto set = [](const char *name, const QString &value) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value.toUtf8());
        };
        set("XDG_CONFIG_HOME", configHome);
        set("XDG_CONFIG_DIRS", configDirs);
        const QStringList files = Settings::files();
        qputenv("XDG_CONFIG_HOME", earlierHome);
        qputenv("XDG_CONFIG_DIRS", earlierDirs);
        QCOMPARE(files, expected);
    }

    // The first file that exists is read, and only it: each one here holds an address that is
    // refused, so the refusal says which file was read. An accepted address in the user's file
    // starts the program over a refused default.
    void firstSettingsFileDecides_data()
    {
        QTest::addColumn<QStringList>("present"); // of home, one, two, build
        QTest::addColumn<QString>("read");        // the one named; empty: none exists
        QTest::newRow("all") << QStringList{"home", "one", "two", "build"} << "home";
        QTest::newRow("the desktop's first") << QStringList{"one", "two", "build"} << "one";
        QTest::newRow("the desktop's second") << QStringList{"two", "build"} << "two";
        QTest::newRow("the build's default") << QStringList{"build"} << "build";
        QTest::newRow("none") << QStringList{} << "";
    }

    void firstSettingsFileDecides()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, read);
        Tree tree(present.contains(u"build") ? QByteArray("RelayEndpoint=http://localhost:1\n")
                                             : QByteArray());
        QVERIFY(tree.ok);
        QTemporaryDir dir;
        const QHash<QString, QString> paths{
            {QStringLiteral("home"), dir.path() + QStringLiteral("/home/Lumora/lumora.conf")},
            {QStringLiteral("one"), dir.path() + QStringLiteral("/one/Lumora/lumora.conf")},
            {QStringLiteral("two"), dir.path() + QStringLiteral("/two/Lumora/lumora.conf")},
            {QStringLiteral("build"), QDir::cleanPath(tree.settings())}};
        for (const QString &name : present)
            if (name != u"build")
                QVERIFY(put(paths[name], "RelayEndpoint=http://localhost:" +
                                             QByteArray::number(qHash(name) % 1000) + "\n"));
        const QHash<QString, QString> env{
            {QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/home")},
            {QStringLiteral("XDG_CONFIG_DIRS"),
             dir.path() + QStringLiteral("/one:") + dir.path() + QStringLiteral("/two")}};
        const Ran ran = run(tree.program(), {}, {}, env);
        QCOMPARE(ran.status, 2);
        QCOMPARE(ran.out, QByteArray());
        QVERIFY2(oneLineNaming(ran.err, "RelayEndpoint"), ran.err.constData());
        if (read.isEmpty()) {
            // None exists: the line names every file looked for.
            for (const QString &path : paths)
                QVERIFY2(ran.err.contains(path.toUtf8()), ran.err.constData());
        } else {
            for (auto it = paths.begin(); it != paths.end(); ++it)
                QVERIFY2(ran.err.contains(it.value().toUtf8()) == (it.key() == read),
                         ran.err.constData());
        }
    }

    void usersSettingsFileStartsTheProgram()
    {
        Tree tree("RelayEndpoint=http://localhost:1\n");
        QVERIFY(tree.ok);
        QTemporaryDir dir;
        QVERIFY(put(dir.path() + QStringLiteral("/Lumora/lumora.conf"),
                    "RelayEndpoint=http://127.0.0.1:8787\n"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        bool window = false;
        const Ran ran = runApplication(tree.program(), {}, window, env);
        QVERIFY2(window, ran.err.constData());
        QCOMPARE(ran.err, QByteArray());
    }

    // Configure applies the program's rule to -DLUMORA_RELAY_ENDPOINT: the two agree on every
    // address here, and a refused one stops the configure before anything is generated.
    void configureAgreesWithTheProgram_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://relay.example" << true;
        QTest::newRow("https with port") << "https://relay.example:8443" << true;
        QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8787" << true;
        QTest::newRow("non-ASCII host") << "https://中继.example" << true;
        QTest::newRow("IPv6") << "https://[::1]:8443" << true;
        QTest::newRow("trailing slash") << "https://relay.example.com/" << false;
        QTest::newRow("path") << "https://relay.example/v1" << false;
        QTest::newRow("query") << "https://relay.example?x=1" << false;
        QTest::newRow("fragment") << "https://relay.example#x" << false;
        QTest::newRow("localhost over http") << "http://localhost:8787" << false;
        QTest::newRow("http elsewhere") << "http://relay.example" << false;
        QTest::newRow("user and password") << "https://me:hunter2@relay.example" << false;
        QTest::newRow("other scheme") << "ftp://relay.example" << false;
        QTest::newRow("no scheme") << "relay.example" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("space in host") << "https://re lay.example" << false;
        QTest::newRow("upper-case scheme") << "HTTPS://relay.example" << false;
    }

    void configureAgreesWithTheProgram()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QCOMPARE(Gateway::refusal(url).isEmpty(), accepted);
        const Ran rule =
            run(QStringLiteral("cmake"), {QStringLiteral("-DURL=") + url, QStringLiteral("-P"),
                                          qEnvironmentVariable("LUMORA_SOURCE") +
                                              QStringLiteral("/cmake/RelayEndpoint.cmake")});
        QCOMPARE(rule.status, 0);
        QCOMPARE(rule.err.trimmed() == "accepted", accepted);
    }

    void configureRefusesARefusedAddress()
    {
        QTemporaryDir build;
        const Ran ran =
            run(QStringLiteral("cmake"),
                {QStringLiteral("-S"), qEnvironmentVariable("LUMORA_SOURCE"), QStringLiteral("-B"),
                 build.path(), QStringLiteral("-G"), QStringLiteral("Ninja"),
                 QStringLiteral("-DLUMORA_RELAY_ENDPOINT=https://relay.example.com/")});
        QVERIFY(ran.status != 0);
        QVERIFY2(ran.err.contains("LUMORA_RELAY_ENDPOINT=https://relay.example.com/ would be "
                                  "refused"),
                 ran.err.constData());
        QVERIFY(!QFileInfo::exists(build.filePath(QStringLiteral("build.ninja"))));
    }

    // A release build that names no relay warns at configure, and still configures.
    void releaseWithoutAddressWarns()
    {
        QTemporaryDir build;
        const Ran ran = run(QStringLiteral("cmake"),
                            {QStringLiteral("-S"), qEnvironmentVariable("LUMORA_SOURCE"),
                             QStringLiteral("-B"), build.path(), QStringLiteral("-G"),
                             QStringLiteral("Ninja"), QStringLiteral("-DCMAKE_BUILD_TYPE=Release"),
                             QStringLiteral("-DLUMORA_TESTS=OFF")});
        QCOMPARE(ran.status, 0);
        QVERIFY2(ran.err.contains("CMake Warning") &&
                     ran.err.contains("No -DLUMORA_RELAY_ENDPOINT=https://<relay host> given"),
                 ran.err.constData());
        QFile settings(build.filePath(QStringLiteral("share/lumora/lumora.conf")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("\nRelayEndpoint=http://127.0.0.1:8787\n"));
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
        QCOMPARE(auth.err, noToken);
    }
};

QTEST_GUILESS_MAIN(TestEntry)
#include "test_entry.moc"
