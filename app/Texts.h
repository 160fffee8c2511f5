// The user texts of the program's entry and application shell, in one place: the code and its
// tests name these constants. Plain UTF-8 C strings, since the executable's provider-auth mode
// loads no Qt; the shell takes them with QString::fromUtf8. A text with %s is a printf format.
#pragma once

namespace Texts::App {

// The command line (the executable, which loads no Qt).
inline constexpr const char *noToken = "Lumora：此账号没有启动凭证，请在 Lumora 中重新启动 Codex。";
inline constexpr const char *keyringLocked = "Lumora：钥匙串已锁定，请解锁后重试。";
inline constexpr const char *keyringUnreachable =
    "Lumora：无法连接钥匙串服务（Secret Service），请确认它在运行后重试。";
inline constexpr const char *noDisplay =
    "Lumora：没有图形会话（未设置 DISPLAY 或 WAYLAND_DISPLAY），无法打开窗口。";
inline constexpr const char *noSelf = "无法确定程序自身的位置";
inline constexpr const char *noLibrary = "lumora：无法加载应用程序库 %s（%s）\n";
inline constexpr const char *misused = "lumora：%s\n\n%s";
inline constexpr const char *authWithoutId = "--provider-auth 需要一个配置 ID";
inline constexpr const char *extraArgument = "多余的参数“";
inline constexpr const char *unknownOption = "未知选项“";
inline constexpr const char *unknownArgument = "未知参数“";
inline constexpr const char *quoteEnd = "”";

// The usage that --help prints (and a refused argument list after its one line).
inline constexpr const char *usage =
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

// Starting the application.
inline constexpr const char *noDisplayReached =
    "Lumora：无法连接到图形会话的显示 %s，无法打开窗口。\n";
inline constexpr const char *displayUnset = "（未设置）";
inline constexpr const char *hangingInstance = "lumora：已有一个 Lumora 在运行，但它没有回应。";
inline constexpr const char *noMainWindow = "Lumora：无法加载主窗口，程序安装不完整。";

// The account's notifications.
inline constexpr const char *rechargeAction = "充值";
inline constexpr const char *creditLeft = "还剩 ";
inline constexpr const char *creditOf = " / ";
inline constexpr const char *creditLeftEnd = " 积分";
inline constexpr const char *lowSummary = "剩余积分不足 20%";
inline constexpr const char *lowBodyEnd = "。";
inline constexpr const char *scarceSummary = "剩余积分不足 5%";
inline constexpr const char *scarceBodyEnd = "，用完后 Codex 的请求将无法继续。";
inline constexpr const char *emptySummary = "积分已用完";
inline constexpr const char *emptyBody = "充值或兑换积分后即可继续使用 Codex。";
inline constexpr const char *endingSummary = "套餐即将到期";
inline constexpr const char *endingBody = "本期将于 ";
inline constexpr const char *endingBodyEnd = " 到期。";
inline constexpr const char *endedSummary = "套餐已到期";
inline constexpr const char *endedBody = "本期已于 ";
inline constexpr const char *endedBodyEnd = " 到期，续费后即可继续使用。";
inline constexpr const char *paidSummary = "积分已到账";
inline constexpr const char *paidBody = "支付已完成，现有 ";
inline constexpr const char *paidBodyEnd = " 积分。";

} // namespace Texts::App
