// The line doctor in the real main window against the development relay: opened from the
// sign-in page (three steps) and from the home page (seven), each of the seven steps seen
// failing with its line while the later ones show as not run, a passing run, the report on the
// clipboard without a secret, and the keyboard: the dialog takes Return and Escape, and the
// entries carry their names for screen readers. Each failure leaves a picture in
// <build>/gallery/doctor-*.png.
#include "launcher/Discovery.h"
#include "launcher/Texts.h"
#include "service/Gateway.h"
#include "session/Session.h"
#include "session/Texts.h"
#include "tests/doctor/Tls.h"
#include "tests/support/Codex.h"
#include "tests/support/Files.h"
#include "tests/support/Relay.h"
#include "tests/support/Scene.h"
#include "ui/Shell.h"
#include "ui/Texts.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

namespace {

QString accessibleName(QObject *item)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

class DoctorWindow : public QObject, public Scene
{
    Q_OBJECT

    Relay relay;
    QTemporaryDir scratch;
    QQmlEngine engine;
    std::unique_ptr<Session> session;
    std::unique_ptr<QQuickWindow> window;
    QQuickWindow *view() const override { return window.get(); }
    QDir pictures;

    QString at(const QString &relative) const { return scratch.filePath(relative); }

    void open(const QString &base)
    {
        session = std::make_unique<Session>(base);
        openMain(engine, *session, window);
    }

    void signIn()
    {
        type(QStringLiteral("nameField"), QStringLiteral("demo"));
        type(QStringLiteral("passwordField"), QStringLiteral("demo1234"));
        click(QStringLiteral("submitButton"));
        QTRY_VERIFY(session->isSigned());
        QTRY_VERIFY(!session->busy());
        QTRY_VERIFY(shown(QStringLiteral("doctorButton")));
    }

    // The dialog open over the window signed in as demo, on a machine with the pinned Codex.
    void openDoctor()
    {
        machine(true);
        open(relay.base());
        signIn();
        click(QStringLiteral("doctorButton"));
        QTRY_VERIFY(find<QObject>(QStringLiteral("doctor")) &&
                    find<QObject>(QStringLiteral("doctor"))->property("opened").toBool());
    }

    // Machine with the pinned Codex, or none.
    void machine(bool codex)
    {
        QDir(at("root")).removeRecursively();
        qputenv("XDG_DATA_HOME", QFile::encodeName(at("data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(at("dirs")));
        Launcher::places() = {at("root"), at("home"), qEnvironmentVariable("LUMORA_BIN")};
        QVERIFY(QDir().mkpath(at("root")));
        if (codex) linkCodex(at("root"));
    }

    // Opens the dialog from `entry`, starts a run and waits for its end.
    QObject *run(const QString &entry, const QString &dialog)
    {
        click(entry);
        QObject *popup = nullptr;
        [&] {
            QTRY_VERIFY((popup = find<QObject>(dialog)) && popup->property("opened").toBool());
        }();
        if (!popup) return nullptr;
        click(QStringLiteral("doctorStart"), dialog);
        QObject *model = search(popup, QStringLiteral("doctorModel"));
        [&] {
            QTRY_VERIFY(model->property("running").toBool() ||
                        !text(QStringLiteral("doctorSummary"), dialog).isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(!model->property("running").toBool(), 60000);
            QTRY_VERIFY(!text(QStringLiteral("doctorSummary"), dialog).isEmpty());
            QVERIFY(QQuickTest::qWaitForPolish(window.get()));
        }();
        return popup;
    }

    // No text of the dialog is cut: every line wraps within its width.
    void uncut(QObject *popup)
    {
        auto *top = popup->property("contentItem").value<QQuickItem *>();
        QVERIFY(top);
        QList<QQuickItem *> items{top};
        while (!items.isEmpty()) {
            QQuickItem *item = items.takeFirst();
            items += item->childItems();
            if (item->isVisible() && item->property("truncated").toBool())
                QFAIL(qPrintable(QStringLiteral("cut: ") + item->property("text").toString()));
        }
    }

    void picture(const QString &name)
    {
        const QImage shot = window->grabWindow();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(
            pictures.filePath(QStringLiteral("doctor-") + name + QStringLiteral(".png"))));
    }

    // The marks of the steps as the dialog shows them.
    QStringList states(QObject *popup)
    {
        QStringList out;
        for (const QVariant &row :
             popup->findChild<QObject *>(QStringLiteral("doctorModel"))->property("steps").toList())
            out.append(row.toMap().value(QStringLiteral("state")).toString());
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        qputenv("TZ", "UTC");
        // A proxy of the machine's environment plays no part here.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        Shell::applyLook();
        Shell::prepare(&engine);
        const QString dir = qEnvironmentVariable("LUMORA_GALLERY");
        QVERIFY(!dir.isEmpty());
        QVERIFY(QDir().mkpath(dir));
        pictures = QDir(dir);
    }

    void init()
    {
        relay.reset();
        relay.forgetLaunchTokens();
    }

    void cleanup()
    {
        window.reset();
        session.reset();
        Launcher::places() = {};
    }

    // Steps 1 to 3 from the sign-in page, each failing.
    void signedOut_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("line");
        QTest::newRow("1-resolve")
            << "https://relay.invalid" << 0
            << QStringLiteral("无法解析 relay.invalid：请检查网络或 DNS 设置。");
        QTest::newRow("2-connect")
            << "http://127.0.0.1:{closed}" << 1
            << QStringLiteral("127.0.0.1:{closed} "
                              "拒绝连接：中继服务未在该端口运行，请检查网络或联系服务提供方。");
        QTest::newRow("3-tls") << "https://127.0.0.1:{tls}" << 2
                               << QStringLiteral("证书已于 2020-01-02 过期：请联系服务提供方。");
    }
    void signedOut()
    {
        QFETCH(QString, base);
        QFETCH(int, step);
        QFETCH(QString, line);
        TlsListener tls(QStringLiteral("expired"));
        // The expired certificate is of a known issuer: its expiry is the fault, nothing else.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        const QList<QSslCertificate> before = config.caCertificates();
        config.setCaCertificates(before +
                                 QList{QSslCertificate(fixture(QStringLiteral("ca.pem")))});
        QSslConfiguration::setDefaultConfiguration(config);
        const QString closed = QString::number(Relay::closedPort());
        const auto fill = [&](QString text) {
            return text.replace(QStringLiteral("{tls}"), QString::number(tls.port()))
                .replace(QStringLiteral("{closed}"), closed);
        };
        open(fill(base));
        QCOMPARE(accessibleName(find<QObject>(QStringLiteral("doctorEntry"))),
                 QStringLiteral("线路诊断"));
        QObject *popup = run(QStringLiteral("doctorEntry"), QStringLiteral("signedOutDoctor"));
        QVERIFY(popup);
        const QString dialog = QStringLiteral("signedOutDoctor");
        QCOMPARE(text(QStringLiteral("doctorLine%1").arg(step), dialog), fill(line));
        QStringList expected(3, QStringLiteral("waiting"));
        for (int i = 0; i < step; ++i)
            expected[i] = QStringLiteral("passed");
        expected[step] = QStringLiteral("failed");
        QCOMPARE(states(popup), expected);
        uncut(popup);
        QCOMPARE(text(QStringLiteral("doctorSummary"), dialog),
                 QStringLiteral("第 %1 步“%2”未通过%3")
                     .arg(step + 1)
                     .arg(QStringList{Texts::Session::stepResolve, Texts::Session::stepConnect,
                                      Texts::Session::stepTls}
                              .at(step),
                          step < 2 ? Texts::Ui::doctorRestSkipped : QStringLiteral("。")));
        picture(QString::fromLatin1(QTest::currentDataTag()));
        config.setCaCertificates(before);
        QSslConfiguration::setDefaultConfiguration(config);
    }

    // Steps 4 to 7 from the home page, each failing; then a run that passes.
    void signedIn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("codex");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("line");
        QTest::newRow("4-session")
            << "/me" << QJsonObject{{"status", 401}} << true << 3 << Texts::Session::signInExpired;
        QTest::newRow("5-model") << "/probe" << QJsonObject{{"status", 403}} << true << 4
                                 << QStringLiteral(
                                        "模型 gpt-6.3-astra 不可用：服务暂时不可用（模拟故障）。");
        QTest::newRow("6-stream")
            << "/v1/responses" << QJsonObject{{"drop", true}} << true << 5
            << QStringLiteral(
                   "中继服务的答复中断（Connection closed）：请稍后重试，或联系服务提供方。");
        QTest::newRow("7-codex") << QString() << QJsonObject{} << false << 6
                                 << Texts::Launcher::codexMissing;
        QTest::newRow("all-pass") << QString() << QJsonObject{} << true << -1 << QString();
    }
    void signedIn()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, fault);
        QFETCH(bool, codex);
        QFETCH(int, step);
        QFETCH(QString, line);
        machine(codex);
        open(relay.base());
        signIn();
        if (!path.isEmpty()) relay.fault(path, fault);
        QCOMPARE(accessibleName(find<QObject>(QStringLiteral("doctorButton"))),
                 QStringLiteral("线路诊断"));
        // The intro says what a run sends before it is started.
        click(QStringLiteral("doctorButton"));
        QTRY_VERIFY(find<QObject>(QStringLiteral("doctor")));
        QTRY_VERIFY(find<QObject>(QStringLiteral("doctor"))->property("opened").toBool());
        QVERIFY(text(QStringLiteral("doctorIntro"), QStringLiteral("doctor"))
                    .contains(QStringLiteral("第 6 步将向上游发送一次简短请求，按正常价格结算。")));
        QCOMPARE(relay.count(QStringLiteral("/v1/responses")), 0);
        // Return is the dialog's default button: it starts the run.
        press(Qt::Key_Return);
        QObject *popup = find<QObject>(QStringLiteral("doctor"));
        QObject *model = search(popup, QStringLiteral("doctorModel"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !model->property("running").toBool() &&
                !text(QStringLiteral("doctorSummary"), QStringLiteral("doctor")).isEmpty(),
            60000);
        QVERIFY(QQuickTest::qWaitForPolish(window.get()));

        QStringList expected(7, QStringLiteral("passed"));
        expected[2] = QStringLiteral("noted"); // http to 127.0.0.1: no TLS
        if (step >= 0) {
            QCOMPARE(text(QStringLiteral("doctorLine%1").arg(step), QStringLiteral("doctor")),
                     line);
            expected[step] = QStringLiteral("failed");
            for (int i = step + 1; i < 7; ++i)
                expected[i] = QStringLiteral("waiting");
        } else {
            QCOMPARE(text(QStringLiteral("doctorSummary"), QStringLiteral("doctor")),
                     QStringLiteral("全部 7 步通过。"));
        }
        QCOMPARE(states(popup), expected);
        uncut(popup);
        picture(QString::fromLatin1(QTest::currentDataTag()));

        // "复制诊断信息": the whole report, with no token or password in it.
        click(QStringLiteral("doctorCopy"), QStringLiteral("doctor"));
        QTRY_COMPARE(text(QStringLiteral("doctorSummary"), QStringLiteral("doctor")),
                     Texts::Ui::doctorCopied);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied.startsWith(Texts::Session::reportTitle));
        QVERIFY(copied.contains(Texts::Session::reportRelay + relay.base()));
        if (step >= 0) QVERIFY(copied.contains(line));
        QStringList secrets{session->api().access, QStringLiteral("demo1234")};
        for (const QJsonObject &request : relay.requests(QStringLiteral("/v1/responses")))
            secrets.append(request.value("launchToken").toString());
        for (const QString &secret : secrets) {
            QVERIFY(!secret.isEmpty());
            QVERIFY2(!copied.contains(secret), "a secret on the clipboard");
        }

        // Escape closes it, and the home page is as it was.
        press(Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QVERIFY(session->isSigned());
    }

    // Return presses the button the keyboard is on: on "关闭" it closes the dialog and sends
    // nothing billed, where the default would have started a run.
    void returnOnAnotherButton()
    {
        openDoctor();
        QObject *popup = find<QObject>(QStringLiteral("doctor"));
        auto *close = qobject_cast<QQuickItem *>(search(popup, QStringLiteral("doctorClose")));
        QVERIFY(close);
        close->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(close->hasActiveFocus());
        press(Qt::Key_Return);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QVERIFY(!search(popup, QStringLiteral("doctorModel"))->property("running").toBool());
        QCOMPARE(relay.count(QStringLiteral("/probe")), 0);
        QCOMPARE(relay.count(QStringLiteral("/v1/responses")), 0);
    }

    // A sign-out while the dialog is open closes it.
    void signOutCloses()
    {
        openDoctor();
        session->signOut();
        QTRY_VERIFY(!session->isSigned());
        QTRY_VERIFY(!find<QObject>(QStringLiteral("doctor"))->property("visible").toBool());
    }
};

QTEST_MAIN(DoctorWindow)
#include "test_doctor_window.moc"
