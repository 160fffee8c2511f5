// Sign-in card texts and rules.
#include "ui/signin/SignInCardModel.h"

#include "session/Session.h"

SignInCardModel::SignInCardModel(QObject *parent) : QObject(parent), ViewModel(this) {}

void SignInCardModel::follow(Session &session)
{
    connect(&session, &Session::signupChanged, this, &SignInCardModel::modeChanged);
}

void SignInCardModel::sessionSet()
{
    emit sessionChanged();
    emit modeChanged();
}

bool SignInCardModel::registering() const
{
    return s && s->signup();
}

QString SignInCardModel::title() const
{
    return registering() ? QStringLiteral("创建账号") : QStringLiteral("登录 Lumora");
}

QString SignInCardModel::subtitle() const
{
    return QStringLiteral("连接你的 AI 工作空间");
}

QString SignInCardModel::namePlaceholder() const
{
    return registering() ? QStringLiteral("3–16 位字母或数字") : QStringLiteral("邮箱或用户名");
}

QString SignInCardModel::submitText() const
{
    return registering() ? QStringLiteral("注册并登录") : QStringLiteral("继续");
}

QString SignInCardModel::switchPrompt() const
{
    return registering() ? QStringLiteral("已有账号？") : QStringLiteral("还没有账号？");
}

QString SignInCardModel::switchText() const
{
    return registering() ? QStringLiteral("去登录") : QStringLiteral("立即注册");
}

void SignInCardModel::submit()
{
    if (s) s->runSignIn();
}

void SignInCardModel::passwordReturned()
{
    if (s && !s->signup()) s->runSignIn();
}

void SignInCardModel::confirmReturned()
{
    if (s && s->signup()) s->runSignIn();
}

void SignInCardModel::switchMode()
{
    if (!s || s->busy()) return;
    s->setSignup(!s->signup());
    s->setConfirm(QString());
    s->setNotice(QString());
}
