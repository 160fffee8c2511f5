// The exact wording of the fixed user texts: each constant that the code and the other tests name
// beside the words it must say, so that a changed constant fails here and nowhere silently. The
// texts the program composes from pieces (a number between them) are pinned piece by piece.
#include "app/Texts.h"
#include "launcher/Texts.h"
#include "service/Texts.h"
#include "session/Texts.h"
#include "ui/Texts.h"

#include <QtTest>

class TestTexts : public QObject
{
    Q_OBJECT

    static void row(const char *name, const QString &constant, const char16_t *expected)
    {
        QTest::newRow(name) << constant << QString::fromUtf16(expected);
    }

private slots:
    void wording_data()
    {
        QTest::addColumn<QString>("constant");
        QTest::addColumn<QString>("expected");
        // Service
        row("Service::malformed", Texts::Service::malformed, u"服务响应格式异常");
        row("Service::streamIncomplete", Texts::Service::streamIncomplete,
            u"未收到完整的 Responses 流，请更换模型。");
        row("Service::probeFailed", Texts::Service::probeFailed,
            u"线路测试失败（HTTP %1），请检查模型、余额和 Responses 支持。");
        // Launcher
        row("Launcher::noTerminal", Texts::Launcher::noTerminal, u"无法打开终端。");
        row("Launcher::noCodex", Texts::Launcher::noCodex,
            u"没有找到 Codex，请先安装桌面版或 CLI。");
        row("Launcher::codexRunning", Texts::Launcher::codexRunning,
            u"请先保存工作并用 Ctrl+Q 退出 Codex，再切换。也可直接选择终端模式。");
        row("Launcher::noDesktopApp", Texts::Launcher::noDesktopApp,
            u"未找到 Codex 桌面版，请先安装。");
        row("Launcher::keyringWrite", Texts::Launcher::keyringWrite,
            u"无法写入钥匙串，请检查系统授权。");
        row("Launcher::noModels", Texts::Launcher::noModels, u"暂时没有可用模型。");
        row("Launcher::noSelf", Texts::Launcher::noSelf,
            u"无法确定 Lumora 程序自身的位置，请重新安装 Lumora。");
        row("Launcher::catalogDefault", Texts::Launcher::catalogDefault, u"Lumora · 默认模型");
        // Session
        row("Session::refused", Texts::Session::refused, u"连接不到本机服务，请先启动中继服务。");
        row("Session::tooOld", Texts::Session::tooOld, u"请先重启并升级中继服务到 0.3。");
        row("Session::needNameAndPassword", Texts::Session::needNameAndPassword,
            u"请输入账号和密码。");
        row("Session::passwordsDiffer", Texts::Session::passwordsDiffer, u"两次输入的密码不一致。");
        row("Session::logoutMessage", Texts::Session::logoutMessage, u"退出 Lumora？");
        row("Session::logoutDetail", Texts::Session::logoutDetail,
            u"该账号的模型授权会失效。请先保存工作。");
        row("Session::logoutConfirm", Texts::Session::logoutConfirm, u"退出");
        row("Session::logoutCancel", Texts::Session::logoutCancel, u"取消");
        row("Session::revokeUnconfirmed", Texts::Session::revokeUnconfirmed,
            u"本机已退出，服务端凭证撤销未确认，最长 24 小时过期");
        row("Session::signedOut", Texts::Session::signedOut, u"已退出登录");
        row("Session::lasting", Texts::Session::lasting, u"长期有效");
        row("Session::redeemToStart", Texts::Session::redeemToStart, u"兑换积分后即可开始使用");
        row("Session::daysLeft", Texts::Session::daysLeft, u"剩余 ");
        row("Session::daysLeftEnd", Texts::Session::daysLeftEnd, u" 天  ·  ");
        row("Session::expired", Texts::Session::expired, u"已到期  ·  ");
        row("Session::ends", Texts::Session::ends, u" 到期");
        row("Session::customRange", Texts::Session::customRange, u"自定义积分须为 ");
        row("Session::customRangeEnd", Texts::Session::customRangeEnd, u" 的整数。");
        row("Session::noCheckout", Texts::Session::noCheckout, u"未能创建支付会话，请稍后重试。");
        row("Session::checkoutOpened", Texts::Session::checkoutOpened,
            u"已打开 Stripe 结算页面，支付完成后积分会自动到账。");
        row("Session::noBrowser", Texts::Session::noBrowser, u"无法打开浏览器，请稍后重试。");
        row("Session::paymentCancelled", Texts::Session::paymentCancelled,
            u"已取消等待支付。如已完成付款，请点击「刷新」核对额度。");
        row("Session::paymentTimedOut", Texts::Session::paymentTimedOut,
            u"等待支付结果超时。如已完成付款，请点击「刷新」核对额度。");
        row("Session::paid", Texts::Session::paid, u"支付成功，积分已到账。");
        row("Session::folderAccept", Texts::Session::folderAccept, u"在此启动 Codex");
        row("Session::changed", Texts::Session::changed, u"额度或可用模型已变化，请刷新后重试。");
        row("Session::codexRunning", Texts::Session::codexRunning,
            u"请先保存工作并用 Ctrl+Q 退出 Codex，或使用终端模式。");
        row("Session::noLaunchGrant", Texts::Session::noLaunchGrant, u"未获得启动授权。");
        row("Session::linePassed", Texts::Session::linePassed, u"线路测试通过，已收到模型回复。");
        row("Session::launchSent", Texts::Session::launchSent,
            u"启动请求已发送。请新建对话并在使用记录核对记录。");
        row("Session::ledgerFile", Texts::Session::ledgerFile, u"使用记录");
        // Ui
        row("Ui::credits", Texts::Ui::credits, u"积分");
        row("Ui::creditsSuffix", Texts::Ui::creditsSuffix, u" 积分");
        row("Ui::noPlan", Texts::Ui::noPlan, u"尚未开通");
        row("Ui::workspacePage", Texts::Ui::workspacePage, u"工作台");
        row("Ui::walletPage", Texts::Ui::walletPage, u"兑换积分");
        row("Ui::historyPage", Texts::Ui::historyPage, u"使用记录");
        row("Ui::signUpTitle", Texts::Ui::signUpTitle, u"创建账号");
        row("Ui::signInTitle", Texts::Ui::signInTitle, u"登录 Lumora");
        row("Ui::signInSubtitle", Texts::Ui::signInSubtitle, u"连接你的 AI 工作空间");
        row("Ui::newNameHint", Texts::Ui::newNameHint, u"3–16 位字母或数字");
        row("Ui::nameHint", Texts::Ui::nameHint, u"邮箱或用户名");
        row("Ui::signUpAction", Texts::Ui::signUpAction, u"注册并登录");
        row("Ui::signInAction", Texts::Ui::signInAction, u"继续");
        row("Ui::haveAccount", Texts::Ui::haveAccount, u"已有账号？");
        row("Ui::noAccount", Texts::Ui::noAccount, u"还没有账号？");
        row("Ui::toSignIn", Texts::Ui::toSignIn, u"去登录");
        row("Ui::toSignUp", Texts::Ui::toSignUp, u"立即注册");
        row("Ui::readyGreeting", Texts::Ui::readyGreeting,
            u"你的 AI 工作空间已就绪。\n选择喜欢的方式，开始下一次创造。");
        row("Ui::newGreeting", Texts::Ui::newGreeting,
            u"从一个好想法开始。\n兑换积分额度，开启你的 AI 工作空间。");
        row("Ui::readyPill", Texts::Ui::readyPill, u"授权就绪 · %1 个可用模型");
        row("Ui::newPill", Texts::Ui::newPill, u"尚未兑换积分");
        row("Ui::launch", Texts::Ui::launch, u"启动 Codex");
        row("Ui::redeemQuota", Texts::Ui::redeemQuota, u"兑换积分额度");
        row("Ui::totalPrefix", Texts::Ui::totalPrefix, u"总额度 ");
        row("Ui::defaultModel", Texts::Ui::defaultModel, u"默认模型 · ");
        row("Ui::heldPrefix", Texts::Ui::heldPrefix, u"结算中 ");
        row("Ui::queuedPrefix", Texts::Ui::queuedPrefix, u" 积分 · 待生效 ");
        row("Ui::legacyPrefix", Texts::Ui::legacyPrefix, u" 期 · 历史额度 ");
        row("Ui::goOn", Texts::Ui::goOn, u"继续支付");
        row("Ui::buyNow", Texts::Ui::buyNow, u"立即充值");
        row("Ui::columnInput", Texts::Ui::columnInput, u"输入");
        row("Ui::columnOutput", Texts::Ui::columnOutput, u"输出");
        row("Ui::columnRead", Texts::Ui::columnRead, u"缓存读取");
        row("Ui::columnShort", Texts::Ui::columnShort, u"缓存短写");
        row("Ui::columnLong", Texts::Ui::columnLong, u"缓存长写");
        row("Ui::trialPlan", Texts::Ui::trialPlan, u"体验版");
        row("Ui::trialQuota", Texts::Ui::trialQuota, u"1,000 积分 / 7 天");
        row("Ui::standardPlan", Texts::Ui::standardPlan, u"标准版");
        row("Ui::standardQuota", Texts::Ui::standardQuota, u"5,000 积分 / 30 天");
        row("Ui::proPlan", Texts::Ui::proPlan, u"专业版");
        row("Ui::proQuota", Texts::Ui::proQuota, u"11,000 积分 / 30 天");
        row("Ui::flagshipPlan", Texts::Ui::flagshipPlan, u"旗舰版");
        row("Ui::flagshipQuota", Texts::Ui::flagshipQuota, u"24,000 积分 / 30 天");
        row("Ui::customPlan", Texts::Ui::customPlan, u"自定义");
        row("Ui::customQuota", Texts::Ui::customQuota, u"100 – 1,000,000 积分 / 30 天");
        row("Ui::validityPrefix", Texts::Ui::validityPrefix, u"有效期 ");
        row("Ui::daysSuffix", Texts::Ui::daysSuffix, u" 天");
        row("Ui::customNote", Texts::Ui::customNote, u"按需输入积分数量 · 有效期 ");
        row("Ui::customNoteDays", Texts::Ui::customNoteDays, u" 天 · ");
        row("Ui::perCredit", Texts::Ui::perCredit, u" / 积分");
        row("Ui::customInput", Texts::Ui::customInput, u"输入 ");
        row("Ui::customInputEnd", Texts::Ui::customInputEnd, u" 的整数");
        row("Ui::officialNone", Texts::Ui::officialNone, u"官方 —");
        row("Ui::officialPrefix", Texts::Ui::officialPrefix, u"官方 ¥");
        row("Ui::footnote", Texts::Ui::footnote, u"积分价 = 每百万 Token 消耗积分，并按 ");
        row("Ui::footnoteRate", Texts::Ui::footnoteRate,
            u"/积分 折算人民币；官方原价 = 上游公开价（美元）× 汇率 ");
        row("Ui::noQuota", Texts::Ui::noQuota, u"暂无可用额度");
        row("Ui::openWindow", Texts::Ui::openWindow, u"打开主窗口");
        row("Ui::startAtLogin", Texts::Ui::startAtLogin, u"登录时启动");
        row("Ui::creditAlerts", Texts::Ui::creditAlerts, u"余额提醒");
        row("Ui::quit", Texts::Ui::quit, u"退出 Lumora");
        row("Ui::heldSuffix", Texts::Ui::heldSuffix, u" 积分正在结算中");
        row("Ui::queued", Texts::Ui::queued, u"待生效 ");
    }
    void wording()
    {
        QFETCH(QString, constant);
        QFETCH(QString, expected);
        QCOMPARE(constant, expected);
    }
};

QTEST_GUILESS_MAIN(TestTexts)
#include "test_texts.moc"
