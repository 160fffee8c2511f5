// The portal stand-in process and the test's handle on it.
#include "tests/support/PortalStandIn.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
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

QString entry(const QString &space, const QString &key)
{
    return space + QLatin1Char('\n') + key;
}

} // namespace

QDBusMessage PortalService::answer(const QDBusMessage &call) const
{
    const QList<QVariant> args = call.arguments();
    const auto it = values.constFind(entry(args.value(0).toString(), args.value(1).toString()));
    if (it == values.cend())
        return call.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                     QStringLiteral("Requested setting not found"));
    // The older Read wraps the value in one variant more.
    const QVariant value =
        call.member() == QLatin1String("Read")
            ? QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(*it))))
            : QVariant::fromValue(QDBusVariant(*it));
    return call.createReply(value);
}

void PortalService::serve()
{
    setDelayedReply(true);
    if (holding)
        held.append(message());
    else
        connection().send(answer(message()));
}

QDBusVariant PortalService::ReadOne(const QString &, const QString &)
{
    if (version < 2)
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method ReadOne"));
    else
        serve();
    return {};
}

QDBusVariant PortalService::Read(const QString &, const QString &)
{
    serve();
    return {};
}

int PortalService::run(const QString &name, const QStringList &settings)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    PortalService service;
    for (qsizetype i = 0; i + 2 < settings.size(); i += 3)
        service.values.insert(entry(settings[i], settings[i + 1]),
                              decode(settings[i + 2].toUtf8()));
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
            QByteArray reply = "ok";
            if (words.value(0) == "clear") {
                service.values.clear();
                service.version = 2;
            } else if (words.value(0) == "version") {
                service.version = words.value(1).toUInt();
            } else if (words.value(0) == "hold") {
                service.holding = true;
            } else if (words.value(0) == "release") {
                service.holding = false;
                for (const QDBusMessage &call : std::as_const(service.held))
                    bus.send(service.answer(call));
                service.held.clear();
            } else if (words.value(0) == "held") {
                reply += ' ' + QByteArray::number(service.held.size());
            } else if (words.size() == 4) {
                const QString space = QString::fromUtf8(words[1]),
                              key = QString::fromUtf8(words[2]);
                const QVariant value = decode(words[3]);
                service.values.insert(entry(space, key), value);
                if (words[0] == "change") {
                    QDBusMessage signal = QDBusMessage::createSignal(
                        path, interface, QStringLiteral("SettingChanged"));
                    signal << space << key << QVariant::fromValue(QDBusVariant(value));
                    bus.send(signal);
                }
            }
            std::fputs(reply.append('\n').constData(), stdout);
            std::fflush(stdout);
        }
    });
    std::fputs("ok\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

PortalStandIn::PortalStandIn(const QString &name, const QList<Setting> &settings)
{
    QStringList args{QStringLiteral("--portal"), name};
    for (const Setting &s : settings)
        args << s.space << s.key << QString::fromLatin1(encode(s.value));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), args);
    ready = process.waitForReadyRead(10000) && process.readLine().trimmed() == "ok";
}

PortalStandIn::~PortalStandIn()
{
    process.closeWriteChannel();
    if (!process.waitForFinished(5000)) process.kill();
}

QByteArray PortalStandIn::command(const QByteArray &line)
{
    process.write(line + '\n');
    while (!process.canReadLine() && process.waitForReadyRead(10000)) {
    }
    return process.readLine().trimmed();
}

void PortalStandIn::preset(const QString &space, const QString &key, const QVariant &value)
{
    command("set " + space.toUtf8() + ' ' + key.toUtf8() + ' ' + encode(value));
}

void PortalStandIn::change(const QString &space, const QString &key, const QVariant &value)
{
    command("change " + space.toUtf8() + ' ' + key.toUtf8() + ' ' + encode(value));
}

void PortalStandIn::clear()
{
    command("clear");
}

void PortalStandIn::setVersion(uint version)
{
    command("version " + QByteArray::number(version));
}

void PortalStandIn::hold()
{
    command("hold");
}

void PortalStandIn::release()
{
    command("release");
}

int PortalStandIn::held()
{
    return command("held").mid(3).toInt();
}
