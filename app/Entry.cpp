// The lumora executable. It decides its mode before anything else: provider-auth mode answers
// Codex's token request from the Secret Service and exits; --help and --version print and exit
// (with no display, and without a Qt library); every other argument list loads the application
// library and hands it the process. Keeping Qt out of this file's link lets the
// token request cost no more than the Secret Service lookup itself.
#include "launcher/Store.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

// The application library's entry, see Application.cpp.
using Main = int (*)(int, char **);

// Writes the stored token of `account` to stdout, unchanged: status 0, or 1 with nothing written
// to either stream when there is no readable item.
int authenticate(const char *account)
{
    Store::silence();
    // A reader that goes away must give a failed status, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::optional<std::string> token = Store::lookup(account);
    if (!token) return 1;
    const char *at = token->data();
    size_t left = token->size();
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
    "      lumora --help | --version\n"
    "\n"
    "Lumora 登录中转服务，显示积分与有效期，添加积分，并在账号的独立配置中启动 Codex。\n"
    "\n"
    "  （无参数）                 应用程序模式：打开主窗口；Lumora 已在运行时，显示它的窗口\n"
    "  --background               应用程序模式，在托盘中启动而不显示窗口（登录时启动即用此方式）\n"
    "  --provider-auth <profile id>\n"
    "                             输出该配置保存在密钥环中的启动凭证后退出（供 Codex 调用）\n"
    "  --help                     显示本说明后退出\n"
    "  --version                  显示版本后退出\n";

// Writes `text` to stdout: status 0, or 1 when it could not be written.
int print(const char *text)
{
    return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

int application(int argc, char **argv)
{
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

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--provider-auth") == 0) return authenticate(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return print(usage);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return print("Lumora " LUMORA_VERSION "\n");
    return application(argc, argv);
}
