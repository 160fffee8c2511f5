// The portal stand-in process and the test's handle on it.
#include "Portal.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

QVariant decode(const QByteArray &text)
{
    if (text.startsWith("u:")) return QVariant::fromValue(text.mid(2).toUInt());
    if (text.startsWith("b:")) return QVariant(text.mid(2) == "true");
    return {};
}

QByteArray encode(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? "b:true" : "b:false";
    return "u:" + QByteArray::number(value.toUInt());
}

} // namespace

QDBusVariant PortalService::ReadOne(const QString &space, const QString &key)
{
    const auto it = values.constFind(space + QLatin1Char('\n') + key);
    if (it == values.cend()) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("Requested setting not found"));
        return {};
    }
    return QDBusVariant(*it);
}

int PortalService::run(const QString &name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    PortalService service;
    // The test desktop's real portal, started by the bus when something asked for it, gives
    // way to the stand-in.
    if (!bus.registerObject(path, &service, QDBusConnection::ExportAllSlots) ||
        bus.interface()->registerService(name, QDBusConnectionInterface::ReplaceExistingService,
                                         QDBusConnectionInterface::DontAllowReplacement) !=
            QDBusConnectionInterface::ServiceRegistered)
        return 1;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            if (words.value(0) == "clear") {
                service.values.clear();
            } else if (words.size() == 4) {
                const QString space = QString::fromUtf8(words[1]),
                              key = QString::fromUtf8(words[2]);
                const QVariant value = decode(words[3]);
                service.values.insert(space + QLatin1Char('\n') + key, value);
                if (words[0] == "change") {
                    QDBusMessage signal = QDBusMessage::createSignal(
                        path, interface, QStringLiteral("SettingChanged"));
                    signal << space << key << QVariant::fromValue(QDBusVariant(value));
                    bus.send(signal);
                }
            }
            std::fputs("ok\n", stdout);
            std::fflush(stdout);
        }
    });
    std::fputs("ok\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

Portal::Portal(const QString &name)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--portal"), name});
    ready = process.waitForReadyRead(10000) && process.readLine().trimmed() == "ok";
}

Portal::~Portal()
{
    process.closeWriteChannel();
    if (!process.waitForFinished(5000)) process.kill();
}

void Portal::command(const QByteArray &line)
{
    process.write(line + '\n');
    while (!process.canReadLine() && process.waitForReadyRead(10000)) {
    }
    process.readLine();
}

void Portal::preset(const QString &space, const QString &key, const QVariant &value)
{
    command("set " + space.toUtf8() + ' ' + key.toUtf8() + ' ' + encode(value));
}

void Portal::change(const QString &space, const QString &key, const QVariant &value)
{
    command("change " + space.toUtf8() + ' ' + key.toUtf8() + ' ' + encode(value));
}

void Portal::clear()
{
    command("clear");
}
