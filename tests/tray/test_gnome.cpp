// The tray item in GNOME Shell 43 (headless, Wayland) with its AppIndicator extension, the
// StatusNotifier host of GNOME (scripts/hosts/gnome-shell.sh): the item registers with the
// extension's watcher, and the top bar shows the item's own picture, signed out and signed in.
#include "session/Session.h"
#include "tests/support/Drive.h"
#include "tests/support/Pictures.h"
#include "tests/support/Relay.h"
#include "ui/Shell.h"
#include "ui/tray/StatusImage.h"
#include "ui/tray/StatusItem.h"
#include "ui/tray/Tray.h"

#include <QDBusInterface>
#include <QDir>
#include <QProcess>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

namespace {

QStringList listed()
{
    QDBusInterface watch(QStringLiteral("org.kde.StatusNotifierWatcher"),
                         QStringLiteral("/StatusNotifierWatcher"),
                         QStringLiteral("org.kde.StatusNotifierWatcher"));
    return watch.property("RegisteredStatusNotifierItems").toStringList();
}

// The screen as the shell shows it.
QImage screenshot(const QString &file)
{
    if (QProcess::execute(QStringLiteral("gnome-screenshot"), {QStringLiteral("-f"), file}) != 0)
        return {};
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// Where in the top bar's right end the picture for `signedIn` and `ratio` stands, of which size,
// as one of the item's squares or the largest scaled to the slot: the best match, and how close.
struct Match
{
    QRect box;
    double off = 1e9;
    QString how;
};
Match find(const QImage &shot, double ratio, bool signedIn)
{
    Match best;
    const QRgb ground = shot.pixel(shot.width() / 2 + 200, 4);
    const QList<int> own = traySizes();
    for (int size = 12; size <= 32; ++size) {
        QList<std::pair<QImage, QString>> candidates;
        if (own.contains(size))
            candidates += {trayImage(ratio, signedIn, size),
                           QStringLiteral("its own %1-pixel square").arg(size)};
        candidates +=
            {trayImage(ratio, signedIn, own.constLast())
                 .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
             QStringLiteral("the %1-pixel square scaled to %2").arg(own.constLast()).arg(size)};
        for (const auto &[picture, how] : candidates) {
            const QImage onBar = laid(picture, ground);
            for (int y = 0; y + size <= 34; ++y)
                for (int x = shot.width() - 240; x + size <= shot.width(); ++x) {
                    const double off = difference(shot, QPoint(x, y), onBar);
                    if (off < best.off) best = {QRect(x, y, size, size), off, how};
                }
        }
    }
    return best;
}

} // namespace

class TestGnome : public QObject
{
    Q_OBJECT

private:
    QQmlEngine engine;
    Relay relay;
    QTemporaryDir scratch;

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        Shell::applyLook();
    }

    void topBar()
    {
        Session session(relay.base());
        Tray tray(session, engine);
        QVERIFY(tray.item());
        const QString service = tray.item()->service();
        QTRY_VERIFY_WITH_TIMEOUT(
            listed().contains(service) || listed().contains(service + StatusItem::path), 15000);
        QDBusInterface item(service, StatusItem::path,
                            QStringLiteral("org.kde.StatusNotifierItem"));
        QCOMPARE(item.property("Title").toString(), QStringLiteral("Lumora"));
        const QString dir = qEnvironmentVariable("LUMORA_GALLERY");
        QVERIFY(QDir().mkpath(dir));

        for (const bool signedIn : {false, true}) {
            if (signedIn)
                QVERIFY(signInAs(session, QStringLiteral("demo"), QStringLiteral("demo1234")));
            const double ratio = session.ratio();
            Match match;
            QImage shot;
            const bool shown = QTest::qWaitFor(
                [&] {
                    shot = screenshot(scratch.filePath(QStringLiteral("shot.png")));
                    if (shot.isNull()) return false;
                    match = find(shot, ratio, signedIn);
                    return match.off < 8;
                },
                30000);
            if (!shown && !shot.isNull()) {
                qWarning("closest: %s at %d,%d, off by %.1f", qPrintable(match.how), match.box.x(),
                         match.box.y(), match.off);
                shot.save(dir + QStringLiteral("/gnome-failed.png"));
            }
            QVERIFY(shown);
            qInfo("GNOME's top bar shows %s (%s), off by %.1f per channel", qPrintable(match.how),
                  signedIn ? "signed in" : "signed out", match.off);
            shot.copy(QRect(shot.width() - 240, 0, 240, 34))
                .save(dir + (signedIn ? QStringLiteral("/gnome-bar-signed-in.png")
                                      : QStringLiteral("/gnome-bar-signed-out.png")));
        }
    }
};

QTEST_MAIN(TestGnome)
#include "test_gnome.moc"
