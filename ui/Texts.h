// The user texts of the views' C++ models and the tray, in one place: the code and its tests name
// these constants. The QML files keep their own fixed texts beside the items that show them.
// A text with %1, %2 is a template that takes its values in that order (QString::arg).
#pragma once

#include <QString>

namespace Texts::Ui {

// Shared pieces.
inline const QString credits = QStringLiteral("积分");
inline const QString creditsSuffix = QStringLiteral(" 积分");
inline const QString noPlan = QStringLiteral("尚未开通");
inline const QString rangeDash = QStringLiteral("–");
inline const QString fullStop = QStringLiteral("。");

// The sidebar's pages.
inline const QString workspacePage = QStringLiteral("工作台");
inline const QString walletPage = QStringLiteral("兑换积分");
inline const QString historyPage = QStringLiteral("使用记录");

// The sign-in card.
inline const QString signUpTitle = QStringLiteral("创建账号");
inline const QString signInTitle = QStringLiteral("登录 Lumora");
inline const QString signInSubtitle = QStringLiteral("连接你的 AI 工作空间");
inline const QString newNameHint = QStringLiteral("3–16 位字母或数字");
inline const QString nameHint = QStringLiteral("邮箱或用户名");
inline const QString signUpAction = QStringLiteral("注册并登录");
inline const QString signInAction = QStringLiteral("继续");
inline const QString haveAccount = QStringLiteral("已有账号？");
inline const QString noAccount = QStringLiteral("还没有账号？");
inline const QString toSignIn = QStringLiteral("去登录");
inline const QString toSignUp = QStringLiteral("立即注册");

// The home page.
inline const QString readyGreeting =
    QStringLiteral("你的 AI 工作空间已就绪。\n选择喜欢的方式，开始下一次创造。");
inline const QString expiredGreeting =
    QStringLiteral("套餐已到期。\n续费后，你的 AI 工作空间随时继续。");
inline const QString emptyGreeting =
    QStringLiteral("本期积分已用完。\n兑换或充值积分，继续下一次创造。");
inline const QString newGreeting =
    QStringLiteral("从一个好想法开始。\n兑换积分额度，开启你的 AI 工作空间。");
inline const QString readyPill = QStringLiteral("授权就绪 · %1 个可用模型");
inline const QString expiredPill = QStringLiteral("套餐已到期 · 续费后可用");
inline const QString emptyPill = QStringLiteral("积分已用完 · 兑换或充值后可用");
inline const QString newPill = QStringLiteral("尚未兑换积分");
inline const QString launch = QStringLiteral("启动 Codex");
inline const QString redeemQuota = QStringLiteral("兑换积分额度");
inline const QString totalPrefix = QStringLiteral("总额度 ");
inline const QString defaultModel = QStringLiteral("默认模型 · ");
inline const QString heldPrefix = QStringLiteral("结算中 ");
inline const QString queuedPrefix = QStringLiteral(" 积分 · 待生效 ");
inline const QString legacyPrefix = QStringLiteral(" 期 · 历史额度 ");

// The wallet page.
inline const QString goOn = QStringLiteral("继续支付");
inline const QString buyNow = QStringLiteral("立即充值");
inline const QString columnInput = QStringLiteral("输入");
inline const QString columnOutput = QStringLiteral("输出");
inline const QString columnRead = QStringLiteral("缓存读取");
inline const QString columnShort = QStringLiteral("缓存短写");
inline const QString columnLong = QStringLiteral("缓存长写");
inline const QString trialPlan = QStringLiteral("体验版");
inline const QString trialQuota = QStringLiteral("1,000 积分 / 7 天");
inline const QString standardPlan = QStringLiteral("标准版");
inline const QString standardQuota = QStringLiteral("5,000 积分 / 30 天");
inline const QString proPlan = QStringLiteral("专业版");
inline const QString proQuota = QStringLiteral("11,000 积分 / 30 天");
inline const QString flagshipPlan = QStringLiteral("旗舰版");
inline const QString flagshipQuota = QStringLiteral("24,000 积分 / 30 天");
inline const QString customPlan = QStringLiteral("自定义");
inline const QString customQuota = QStringLiteral("100 – 1,000,000 积分 / 30 天");
inline const QString validityPrefix = QStringLiteral("有效期 ");
inline const QString daysSuffix = QStringLiteral(" 天");
inline const QString customNote = QStringLiteral("按需输入积分数量 · 有效期 ");
inline const QString customNoteDays = QStringLiteral(" 天 · ");
inline const QString perCredit = QStringLiteral(" / 积分");
inline const QString customInput = QStringLiteral("输入 ");
inline const QString customInputEnd = QStringLiteral(" 的整数");
inline const QString chargeJoin = QStringLiteral("积分 / ¥");
inline const QString officialNone = QStringLiteral("官方 —");
inline const QString officialPrefix = QStringLiteral("官方 ¥");
inline const QString footnote = QStringLiteral("积分价 = 每百万 Token 消耗积分，并按 ");
inline const QString footnoteRate =
    QStringLiteral("/积分 折算人民币；官方原价 = 上游公开价（美元）× 汇率 ");

// The history page and its export.
inline const QString month = QStringLiteral("月");
inline const QString day = QStringLiteral("日");
inline const QString spentPrefix = QStringLiteral(" · 已用 ");
inline const QString gainedPrefix = QStringLiteral(" · 获得 ");
inline const QString otherModels = QStringLiteral("其他");
inline const QString exportName = QStringLiteral("Lumora 使用记录 ");
inline const QString exportAccept = QStringLiteral("导出");
inline const QString exportLocalOnly = QStringLiteral("只能导出到本机文件夹。");
inline const QString exportFailed = QStringLiteral("导出失败：");
inline const QString exportFailedEnd = QStringLiteral("，文件未写入。");
inline const QString exported = QStringLiteral("已导出 ");
inline const QString exportedTo = QStringLiteral(" 条记录到 ");

// The line doctor's dialog.
inline const QString doctorIntroWhole =
    QStringLiteral("依次检查地址解析、连接、证书、登录、模型、流式回复和 Codex。第 6 "
                   "步将向上游发送一次简短请求，按正常价格结算。");
inline const QString doctorIntroSignedOut =
    QStringLiteral("依次检查地址解析、连接和证书，无需登录。");
inline const QString doctorCopied = QStringLiteral("诊断信息已复制，可直接粘贴给客服。");
inline const QString doctorChecking = QStringLiteral("正在检查%1…");
inline const QString doctorCheckingAny = QStringLiteral("正在检查…");
inline const QString doctorFailedAt = QStringLiteral("第 %1 步“%2”未通过");
inline const QString doctorRestSkipped = QStringLiteral("，后续步骤未运行。");
inline const QString doctorStopped = QStringLiteral("诊断已停止。");
inline const QString doctorAllPassed = QStringLiteral("全部 %1 步通过。");
inline const QString doctorReachPassed = QStringLiteral("地址解析、连接和证书均正常。");
inline const QString doctorAgain = QStringLiteral("重新诊断");
inline const QString doctorStart = QStringLiteral("开始诊断");

// The tray: its menu and panel.
inline const QString trayRemaining = QStringLiteral("剩余额度 ");
inline const QString noQuota = QStringLiteral("暂无可用额度");
inline const QString openWindow = QStringLiteral("打开主窗口");
inline const QString startAtLogin = QStringLiteral("登录时启动");
inline const QString creditAlerts = QStringLiteral("余额提醒");
inline const QString quit = QStringLiteral("退出 Lumora");
inline const QString heldSuffix = QStringLiteral(" 积分正在结算中");
inline const QString queued = QStringLiteral("待生效 ");
inline const QString todaySpent = QStringLiteral("今日已用 ");

// The tray panel's and the tray menu's entry of the most recent project folder.
inline const QString recentTerminal = QStringLiteral("在 %1 中打开终端");

} // namespace Texts::Ui
