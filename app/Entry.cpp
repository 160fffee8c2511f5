// The lumora executable. It decides its mode before anything else: provider-auth mode answers
// Codex's token request from the Secret Service and exits; --help and --version print and exit
// (with no display, and without a Qt library); no arguments or --background load the application
// library and hand it the process, once a display is known to be there; anything else is a usage
// error (status 2). Keeping Qt out of this file's link lets the token request cost no more than
// the Secret Service lookup itself.
#include "app/Texts.h"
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
        say(Texts::App::noToken);
        return 1;
    case Store::Found::Locked:
        say(Texts::App::keyringLocked);
        return 1;
    case Store::Found::Unreachable:
        say(Texts::App::keyringUnreachable);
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

// Writes `text` to stdout: status 0, or 1 when it could not be written.
int print(const char *text)
{
    return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

// A refused argument list: what was wrong and the usage on stderr, status 2.
int misuse(const std::string &why)
{
    std::fprintf(stderr, Texts::App::misused, why.c_str(), Texts::App::usage);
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
        say(Texts::App::noDisplay);
        return 2;
    }
    const std::string path = library();
    void *handle = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    Main run = handle ? reinterpret_cast<Main>(::dlsym(handle, "lumora_app_main")) : nullptr;
    if (!run) {
        const char *why = path.empty() ? Texts::App::noSelf : ::dlerror();
        std::fprintf(stderr, Texts::App::noLibrary, path.c_str(), why ? why : "");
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
        if (argc < 3 || !*argv[2]) return misuse(Texts::App::authWithoutId);
        if (argc > 3)
            return misuse(std::string(Texts::App::extraArgument) + argv[3] + Texts::App::quoteEnd);
        return authenticate(argv[2]);
    }
    if (is(first, "--help", "-h") || is(first, "--version", "-v")) {
        if (argc > 2)
            return misuse(std::string(Texts::App::extraArgument) + argv[2] + Texts::App::quoteEnd);
        return print(is(first, "--help", "-h") ? Texts::App::usage : "Lumora " LUMORA_VERSION "\n");
    }
    if (is(first, "--background"))
        return misuse(std::string(Texts::App::extraArgument) + argv[2] + Texts::App::quoteEnd);
    return misuse(
        std::string(first[0] == '-' ? Texts::App::unknownOption : Texts::App::unknownArgument) +
        first + Texts::App::quoteEnd);
}
