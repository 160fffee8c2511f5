// Development relay: a local stand-in for the Lumora relay service, for people and tests.
#include "devrelay/Http.h"
#include "devrelay/Ledger.h"
#include "devrelay/Router.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <cstdio>

#ifndef DEVRELAY_SEED
#define DEVRELAY_SEED "seed.json"
#endif

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // A client that hangs up mid-reply must not take the relay down with it.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    app.setApplicationName("devrelay");

    QCommandLineParser cli;
    cli.setApplicationDescription("Lumora development relay on 127.0.0.1.");
    cli.addHelpOption();
    QCommandLineOption portOption("port", "Port to listen on (0 picks a free one).", "N", "8787");
    QCommandLineOption seedOption("seed", "Seed file with accounts, plans, models and codes.",
                                  "FILE", QString::fromUtf8(DEVRELAY_SEED));
    QCommandLineOption keyOption("control-key",
                                 "Switches on /_control/* for requests carrying this key in "
                                 "the X-Control-Key header.",
                                 "KEY");
    QCommandLineOption portFileOption(
        "port-file",
        "Writes the port to FILE once listening, instead of as the first line of the output "
        "(for a script that checks that this relay is the one listening).",
        "FILE");
    cli.addOptions({portOption, seedOption, keyOption, portFileOption});
    cli.process(app);

    bool portOk = false;
    const uint port = cli.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "devrelay: --port needs a number from 0 to 65535\n");
        return 2;
    }

    QString seedPath = cli.value(seedOption);
    if (QDir::isRelativePath(seedPath) && !QFile::exists(seedPath))
        seedPath = QDir(QCoreApplication::applicationDirPath()).filePath(seedPath);
    QFile seedFile(seedPath);
    if (!seedFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "devrelay: cannot read seed file %s\n", qPrintable(seedPath));
        return 2;
    }
    QJsonParseError err;
    const QJsonDocument seed = QJsonDocument::fromJson(seedFile.readAll(), &err);
    if (!seed.isObject()) {
        std::fprintf(stderr, "devrelay: seed file %s is not a JSON object (%s)\n",
                     qPrintable(seedPath), qPrintable(err.errorString()));
        return 2;
    }
    Ledger ledger;
    if (const auto problem = ledger.load(seed.object())) {
        std::fprintf(stderr, "devrelay: %s\n", qPrintable(*problem));
        return 2;
    }

    const QString key = cli.value(keyOption);
    Router router(ledger, key);
    Http::Server server(
        [&router](Http::Connection *c, const Http::Request &r) { router.handle(c, r); });
    if (!server.listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "devrelay: cannot listen on 127.0.0.1:%u: %s\n", port,
                     qPrintable(server.error()));
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    router.setBase(base);

    // The port alone, for programs that start the relay on port 0: in the port file when one is
    // named (written whole, then renamed, so a reader never sees half of it), else as the first
    // line.
    if (const QString portFile = cli.value(portFileOption); !portFile.isEmpty()) {
        QFile out(portFile + QStringLiteral(".part"));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(QByteArray::number(server.port()) + '\n') < 0 || !out.flush() ||
            (out.close(), QFile::exists(portFile) && !QFile::remove(portFile)) ||
            !QFile::rename(out.fileName(), portFile)) {
            std::fprintf(stderr, "devrelay: cannot write the port file %s\n", qPrintable(portFile));
            return 1;
        }
    } else {
        say(QString::number(server.port()));
    }
    // For a person, in the order of the README: where it listens, the demo accounts and codes,
    // what to do next and how to stop, where messages and data go.
    say(QStringLiteral("Lumora 开发用中转服务已启动：%1").arg(base));
    say(QStringLiteral("演示账户（账号 / 密码）："));
    for (const QString &line : ledger.accountLines())
        say(QStringLiteral("  ") + line);
    say(QStringLiteral("兑换码（每个只能用一次，在 Lumora 的“钱包”页兑换）："));
    for (const QString &line : ledger.freeCodes())
        say(QStringLiteral("  ") + line);
    say(QStringLiteral("接下来：在 Lumora 窗口中用演示账户登录，兑换一个兑换码，或在“钱包”页购买"
                       "（结账页在本机打开，点“支付”即可）。"));
    say(QStringLiteral("停止：在 Lumora 托盘菜单中选“退出 Lumora”（有托盘时关闭窗口只会隐藏它），"
                       "本服务随之停止；单独运行时按 Ctrl+C。"));
    say(QStringLiteral("消息：Lumora 与本服务都只写到这个终端，不写日志文件；"
                       "本服务的数据只在内存中，停止后恢复为初始数据。"));
    say(QStringLiteral("控制接口：%1")
            .arg(key.isEmpty() ? QStringLiteral("关闭") : QStringLiteral("开启")));
    std::fflush(stdout);

    return app.exec();
}
