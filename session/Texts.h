// The session's user texts, in one place: the code and its tests name these constants.
// A text with %1, %2 is a template that takes its values in that order (QString::arg).
#pragma once

#include <QString>

namespace Texts::Session {

// Notices of the session's actions.
inline const QString refused = QStringLiteral("连接不到本机服务，请先启动中继服务。");
inline const QString tooOld = QStringLiteral("请先重启并升级中继服务到 0.3。");
inline const QString unknownError = QStringLiteral("未知错误。");
inline const QString needNameAndPassword = QStringLiteral("请输入账号和密码。");
inline const QString passwordsDiffer = QStringLiteral("两次输入的密码不一致。");
inline const QString ledgerAside = QStringLiteral("使用记录文件无法读取，已另存为 ");
inline const QString ledgerAsideEnd = QStringLiteral(" 并重新开始记录。");

// Signing out.
inline const QString logoutMessage = QStringLiteral("退出 Lumora？");
inline const QString logoutDetail = QStringLiteral("该账号的模型授权会失效。请先保存工作。");
inline const QString logoutConfirm = QStringLiteral("退出");
inline const QString logoutCancel = QStringLiteral("取消");
inline const QString tokenKept = QStringLiteral("钥匙串已锁定，本机的 Codex 启动凭证未能删除。");
inline const QString revokeUnconfirmed =
    QStringLiteral("本机已退出，服务端凭证撤销未确认，最长 24 小时过期");
inline const QString signedOut = QStringLiteral("已退出登录");
inline const QString signedOutBut = QStringLiteral("已退出登录，但");
inline const QString fullStop = QStringLiteral("。");
inline const QString semicolon = QStringLiteral("；");

// The validity period (Session::expiry).
inline const QString lasting = QStringLiteral("长期有效");
inline const QString redeemToStart = QStringLiteral("兑换积分后即可开始使用");
inline const QString daysLeft = QStringLiteral("剩余 ");
inline const QString daysLeftEnd = QStringLiteral(" 天  ·  ");
inline const QString expired = QStringLiteral("已到期  ·  ");
inline const QString ends = QStringLiteral(" 到期");

// Paying.
inline const QString customRange = QStringLiteral("自定义积分须为 ");
inline const QString rangeDash = QStringLiteral("–");
inline const QString customRangeEnd = QStringLiteral(" 的整数。");
inline const QString noCheckout = QStringLiteral("未能创建支付会话，请稍后重试。");
inline const QString checkoutOpened =
    QStringLiteral("已打开 Stripe 结算页面，支付完成后积分会自动到账。");
inline const QString noBrowser = QStringLiteral("无法打开浏览器，请稍后重试。");
inline const QString paymentCancelled =
    QStringLiteral("已取消等待支付。如已完成付款，请点击「刷新」核对额度。");
inline const QString paymentTimedOut =
    QStringLiteral("等待支付结果超时。如已完成付款，请点击「刷新」核对额度。");
inline const QString paid = QStringLiteral("支付成功，积分已到账。");

// Launching and the line test.
inline const QString folderAccept = QStringLiteral("在此启动 Codex");
inline const QString changed = QStringLiteral("额度或可用模型已变化，请刷新后重试。");
inline const QString codexRunning =
    QStringLiteral("请先保存工作并用 Ctrl+Q 退出 Codex，或使用终端模式。");
inline const QString noLaunchGrant = QStringLiteral("未获得启动授权。");
inline const QString linePassed = QStringLiteral("线路测试通过，已收到模型回复。");
inline const QString launchSent =
    QStringLiteral("启动请求已发送。请新建对话并在使用记录核对记录。");

// What a file of ours is, in the user's words, for the notice that it could not be saved.
inline const QString ledgerFile = QStringLiteral("使用记录");
inline const QString preferencesFile = QStringLiteral("偏好设置");
inline const QString autostartFile = QStringLiteral("登录时启动项");
inline const QString preferencesMalformed =
    QStringLiteral("偏好设置文件格式有误，未覆盖它；更改仅在本次运行中有效。");

// The installed settings (a refusal stops the start with one line).
inline const QString settingsMissing = QStringLiteral("找不到设置文件（依次查找了 %1）。");
inline const QString settingsSeparator = QStringLiteral("、");
inline const QString settingsAbsent = QStringLiteral("设置文件 %1 不存在。");
inline const QString settingsUnreadable = QStringLiteral("无法读取设置文件 %1（%2）。");
inline const QString settingsNotUtf8 = QStringLiteral("设置文件 %1 不是 UTF-8 文本。");
inline const QString settingsLine = QStringLiteral("设置文件 %1 第 %2 行不是“名称=值”的形式。");
inline const QString settingsTwice = QStringLiteral("在设置文件 %1 中出现了不止一次。");
inline const QString settingsNoKey = QStringLiteral("设置文件 %1 中没有这一项。");
inline const QString settingsEmpty = QStringLiteral("设置文件 %1 中的值为空。");
inline const QString settingsRefused = QStringLiteral("设置文件 %1：%2");

// The line doctor: its steps, their states and what a failed relay request tells.
inline const QString stepResolve = QStringLiteral("解析地址");
inline const QString stepConnect = QStringLiteral("建立连接");
inline const QString stepTls = QStringLiteral("TLS 证书");
inline const QString stepSignIn = QStringLiteral("中继服务与登录");
inline const QString stepModel = QStringLiteral("当前模型");
inline const QString stepStream = QStringLiteral("流式回复");
inline const QString stepCodex = QStringLiteral("Codex");
inline const QString stateWaiting = QStringLiteral("未运行");
inline const QString stateRunning = QStringLiteral("检查中");
inline const QString statePassed = QStringLiteral("通过");
inline const QString stateFailed = QStringLiteral("未通过");
inline const QString stateNoted = QStringLiteral("提示");
inline const QString signInExpired = QStringLiteral("登录已失效：请重新登录。");
inline const QString noRelayHere =
    QStringLiteral("该地址没有中继服务的接口（HTTP 404）：请检查中继服务地址。");
inline const QString relayRefused =
    QStringLiteral("中继服务拒绝了请求（HTTP %1）：请稍后重试，或联系服务提供方。");
inline const QString relaySilent =
    QStringLiteral("中继服务长时间没有响应：请稍后重试，或联系服务提供方。");
inline const QString relayBroke =
    QStringLiteral("中继服务的答复中断（%1）：请稍后重试，或联系服务提供方。");
inline const QString notRelay =
    QStringLiteral("该地址的服务答复的不是中继服务的数据：请检查中继服务地址，或联系服务提供方。");
inline const QString unfinished = QStringLiteral("检查未能完成：请稍后重试。");
inline const QString unfinishedWith = QStringLiteral("检查未能完成（%1）：请稍后重试。");
inline const QString hidden = QStringLiteral("（已隐去）");
inline const QString routeVia = QStringLiteral("经 ");
inline const QString routeDirect = QStringLiteral("直连");
inline const QString signInAccepted = QStringLiteral("中继服务已接受登录：账号 %1。");
inline const QString noModelsYet = QStringLiteral("账号暂时没有可用模型：请先充值或兑换积分。");
inline const QString modelUnusable = QStringLiteral("模型 %1 不可用：%2");
inline const QString noProbeGrant =
    QStringLiteral("中继服务没有为模型 %1 授予测试凭证：请联系服务提供方。");
inline const QString modelUsable = QStringLiteral("模型 %1 可用。");
inline const QString streamReceived = QStringLiteral("已收到 %1 的流式回复。");

// The line doctor's report.
inline const QString reportTitle = QStringLiteral("Lumora 线路诊断");
inline const QString reportVersion = QStringLiteral("（Lumora %1）");
inline const QString reportTime = QStringLiteral("时间：");
inline const QString reportRelay = QStringLiteral("中继服务：");
inline const QString reportRoute = QStringLiteral("线路：");
inline const QString reportSystem = QStringLiteral("系统：%1，Qt %2");
inline const QString reportWhole = QStringLiteral("范围：全部 7 步（已登录）");
inline const QString reportSignedOut = QStringLiteral("范围：第 1–3 步（未登录）");

// The credit's forecast from the ledger.
inline const QString forecastLastingUnderADay = QStringLiteral("约可用不足 1 天");
inline const QString forecastLastingBeyond = QStringLiteral("可用 %1 天以上");
inline const QString forecastLasting = QStringLiteral("约可用 %1 天");
inline const QString forecastAheadBeyond = QStringLiteral(" %1 天以上");
inline const QString forecastAhead = QStringLiteral("约 %1 天");
inline const QString forecastLine = QStringLiteral("按近 %1 天用量，");
inline const QString forecastEarly = QStringLiteral("，早于套餐到期");
inline const QString forecastSummaryBeyond =
    QStringLiteral("按当前用量，积分将在套餐到期前 %1 天以上用完");
inline const QString forecastSummary = QStringLiteral("按当前用量，积分将在套餐到期前约 %1 天用完");
inline const QString forecastBody =
    QStringLiteral("剩余 %1 积分，近 %2 天平均每天用 %3 积分，%4；本期将于 %5 到期。");

// The recent project folders.
inline const QString recentGone = QStringLiteral("文件夹“%1”已不存在，已从最近使用中移除。");

// Staying signed in ("保持登录").
inline const QString keepRefused = QStringLiteral("保持的登录已失效，请重新登录。");
inline const QString keepLocked =
    QStringLiteral("钥匙串已锁定，未能保持登录。请解锁钥匙串后重新登录。");
inline const QString keepUnreadable = QStringLiteral("无法读取钥匙串，未能保持登录。");
inline const QString unkeptLocked = QStringLiteral("钥匙串已锁定，无法保持登录。");
inline const QString unkept = QStringLiteral("无法写入钥匙串，无法保持登录。");

} // namespace Texts::Session
