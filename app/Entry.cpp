// The lumora executable. It decides its mode before anything else: provider-auth mode answers
// Codex's token request from the Secret Service and exits; --help and --version print and exit
// (with no display, and without a Qt library); no arguments or --background load the application
// library and hand it the process, once a display is known to be there; anything else is a usage
// error (status 2). Keeping Qt out of this file's link lets the token request cost no more than
// the Secret Service lookup itself.
#include "launcher/Store.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

// The application library's entry, see Application.cpp.
using Main = int (*)(int, char **);

// One line on stderr (the program's voice; stdout stays empty on every failure).
void say(const char *line)
{
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
}

// Writes the stored token of `account` to stdout, unchanged: status 0, or 1 with one line on
// stderr saying why there is none. Codex shows that line to the user when its auth command fails.
int authenticate(const char *account)
{
    Store::silence();
    // A reader that goes away must give a failed status, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::string token;
    switch (Store::read(account, token)) {
    case Store::Found::Token:
        break;
    case Store::Found::Nothing:
        say("Lumora：此账号没有启动凭证，请在 Lumora 中重新启动 Codex。");
        return 1;
    case Store::Found::Locked:
        say("Lumora：钥匙串已锁定，请解锁后重试。");
        return 1;
    case Store::Found::Unreachable:
        say("Lumora：无法连接钥匙串服务（Secret Service），请确认它在运行后重试。");
        return 1;
    }
    const char *at = token.data();
    size_t left = token.size();
    while (left > 0) {
        const ssize_t wrote = ::write(STDOUT_FILENO, at, left);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return 1;
        at += wrote;
        left -= size_t(wrote);
    }
    return 0;
}

// The application library of this installation: <executable dir>/../lib/lumora/liblumora-app.so,
// the same layout in the build tree and the installed tree.
std::string library()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    std::string path(self, size_t(length));
    path.erase(path.rfind('/') + 1);
    return path + "../lib/lumora/liblumora-app.so";
}

const char usage[] =
    "用法：lumora [--background]\n"
    "      lumora --provider-auth <profile id>\n"
    "      lumora -h | --help | -v | --version\n"
    "\n"
    "Lumora 登录中转服务，显示积分与有效期，添加积分，并在账号的独立配置中启动 Codex。\n"
    "\n"
    "  （无参数）                 应用程序模式：打开主窗口；Lumora 已在运行时，显示它的窗口\n"
    "  --background               应用程序模式，在托盘中启动而不显示窗口（登录时启动即用此方式）\n"
    "  --provider-auth <profile id>\n"
    "                             输出该配置保存在密钥环中的启动凭证后退出（供 Codex 调用）\n"
    "  -h, --help                 显示本说明后退出\n"
    "  -v, --version              显示版本后退出\n"
    "\n"
    "应用程序模式需要图形会话（DISPLAY 或 WAYLAND_DISPLAY）。详见 man lumora。\n";

// Writes `text` to stdout: status 0, or 1 when it could not be written.
int print(const char *text)
{
    return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

// A refused argument list: what was wrong and the usage on stderr, status 2.
int misuse(const std::string &why)
{
    std::fprintf(stderr, "lumora：%s\n\n%s", why.c_str(), usage);
    return 2;
}

bool set(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

int application(int argc, char **argv)
{
    // Qt would abort without a display; a start from a text console is told in one line. (A
    // display that is set but cannot be reached is told by the application library.)
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        say("Lumora：没有图形会话（未设置 DISPLAY 或 WAYLAND_DISPLAY），无法打开窗口。");
        return 2;
    }
    const std::string path = library();
    void *handle = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    Main run = handle ? reinterpret_cast<Main>(::dlsym(handle, "lumora_app_main")) : nullptr;
    if (!run) {
        const char *why = path.empty() ? "无法确定程序自身的位置" : ::dlerror();
        std::fprintf(stderr, "lumora：无法加载应用程序库 %s（%s）\n", path.c_str(), why ? why : "");
        return 2;
    }
    return run(argc, argv);
}

bool is(const char *arg, const char *a, const char *b = nullptr)
{
    return std::strcmp(arg, a) == 0 || (b && std::strcmp(arg, b) == 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 1 || (argc == 2 && is(argv[1], "--background"))) return application(argc, argv);
    const char *first = argv[1];
    if (is(first, "--provider-auth")) {
        if (argc < 3 || !*argv[2]) return misuse("--provider-auth 需要一个配置 ID");
        if (argc > 3) return misuse(std::string("多余的参数“") + argv[3] + "”");
        return authenticate(argv[2]);
    }
    if (is(first, "--help", "-h") || is(first, "--version", "-v")) {
        if (argc > 2) return misuse(std::string("多余的参数“") + argv[2] + "”");
        return print(is(first, "--help", "-h") ? usage : "Lumora " LUMORA_VERSION "\n");
    }
    if (is(first, "--background")) return misuse(std::string("多余的参数“") + argv[2] + "”");
    return misuse(std::string(first[0] == '-' ? "未知选项“" : "未知参数“") + first + "”");
}
