// The launcher's user texts, in one place: the code and its tests name these constants.
// A text with %1, %2 is a template that takes its values in that order (QString::arg).
#pragma once

#include <QString>

namespace Texts::Launcher {

// Starting Codex (the two launch modes) and the launch token.
inline const QString noTerminal = QStringLiteral("无法打开终端。");
inline const QString folderNotUtf8 = QStringLiteral("无法使用该文件夹：名称不是有效的 UTF-8。");
inline const QString noCodex = QStringLiteral("没有找到 Codex，请先安装桌面版或 CLI。");
inline const QString codexRunning =
    QStringLiteral("请先保存工作并用 Ctrl+Q 退出 Codex，再切换。也可直接选择终端模式。");
inline const QString noDesktopApp = QStringLiteral("未找到 Codex 桌面版，请先安装。");
inline const QString keyringWrite = QStringLiteral("无法写入钥匙串，请检查系统授权。");

// The profile: catalog and configuration.
inline const QString noModels = QStringLiteral("暂时没有可用模型。");
inline const QString noSelf = QStringLiteral("无法确定 Lumora 程序自身的位置，请重新安装 Lumora。");
inline const QString configNotUtf8 = QStringLiteral("config.toml 不是 UTF-8 文本。");
inline const QString catalogDefault = QStringLiteral("Lumora · 默认模型");

// What a file is, in the user's words, for the notice that it could not be saved
// (Files::unsaved).
inline const QString catalogFile = QStringLiteral("模型目录");
inline const QString configFile = QStringLiteral("Codex 配置");
inline const QString scriptFile = QStringLiteral("终端启动脚本");
inline const QString checkupConfigFile = QStringLiteral("诊断用的 Codex 配置");

// Why a file could not be written (Files::reason) and the notice built from it.
inline const QString diskFull = QStringLiteral("磁盘空间不足");
inline const QString noPermission = QStringLiteral("没有写入权限");
inline const QString readOnly = QStringLiteral("磁盘为只读");
inline const QString ioError = QStringLiteral("磁盘读写出错");
inline const QString isLink = QStringLiteral("目标是符号链接");
inline const QString isFolder = QStringLiteral("目标是文件夹");
inline const QString notPlain = QStringLiteral("目标不是普通文件");
inline const QString noParent = QStringLiteral("所在文件夹不存在");
inline const QString notFolderOnPath = QStringLiteral("路径中有一项不是文件夹");
inline const QString nameTooLong = QStringLiteral("文件名过长");
inline const QString tooLarge = QStringLiteral("文件过大");
inline const QString tooManyOpen = QStringLiteral("打开的文件过多");
inline const QString noMemory = QStringLiteral("内存不足");
inline const QString cannotWrite = QStringLiteral("无法写入（");
inline const QString cannotWriteEnd = QStringLiteral("）");
inline const QString unsavedJoin = QStringLiteral("，");
inline const QString unsavedEnd = QStringLiteral("未能保存。");

// The line doctor's Codex step.
inline const QString desktopLabel = QStringLiteral("桌面应用：");
inline const QString cliLabel = QStringLiteral("命令行工具：");
inline const QString notFound = QStringLiteral("未找到");
inline const QString codexMissing = QStringLiteral("未找到 Codex：请先安装 Codex。");
inline const QString versionSilent =
    QStringLiteral("codex --version 在 %1 秒内没有答复：请重新安装 Codex。");
inline const QString versionUnreadable =
    QStringLiteral("无法读取 Codex 的版本：请重新安装 Codex。");
inline const QString versionLabel = QStringLiteral("版本：");
inline const QString configUnmade = QStringLiteral("无法生成 Codex 配置：%1");
inline const QString configSlow =
    QStringLiteral("Codex %1 在 %2 秒内没有读完配置：请重新安装 Codex。");
inline const QString configRefused =
    QStringLiteral("Codex %1 无法读取 Lumora 的配置：请升级 Codex。");
inline const QString noCommandAuth = QStringLiteral("Codex %1 不支持命令认证，请升级 Codex。");
inline const QString catalogRefused =
    QStringLiteral("Codex %1 无法读取 Lumora 的模型目录：请升级 Codex。");
inline const QString configReadable = QStringLiteral("配置：可读取，支持命令认证");
inline const QString codexReady = QStringLiteral("Codex %1 可读取配置，支持命令认证");
inline const QString desktopOnly =
    QStringLiteral("找到 Codex 桌面应用；未找到命令行工具，无法检查版本");
inline const QString authGiven = QStringLiteral("lumora --provider-auth：已给出启动凭证（不显示）");
inline const QString authAnswers = QStringLiteral("；lumora --provider-auth 应答正常。");
inline const QString authSilent =
    QStringLiteral("lumora --provider-auth 在 %1 秒内没有答复：请解锁钥匙串后重试。");
inline const QString authUnrunnable =
    QStringLiteral("无法运行 lumora --provider-auth：请重新安装 Lumora。");
inline const QString authNoToken =
    QStringLiteral("lumora --provider-auth 没有给出启动凭证：请解锁钥匙串，或重新启动 Codex。");
inline const QString authNone = QStringLiteral("lumora --provider-auth：尚无启动凭证");
inline const QString authLater =
    QStringLiteral("；本次登录尚未启动 Codex，启动凭证将在启动时生成。");

} // namespace Texts::Launcher
