// Sign-in card texts and rules.
#include "ui/signin/SignInCardModel.h"

#include "session/Session.h"

Form::Form(QObject *parent) : QObject(parent) {}

void Form::setSession(Session *value)
{
    if (s == value) return;
    if (s) disconnect(s, nullptr, this, nullptr);
    s = value;
    if (s) connect(s, &Session::signupChanged, this, &Form::modeChanged);
    emit sessionChanged();
    emit modeChanged();
}

bool Form::registering() const
{
    return s && s->signup();
}

QString Form::title() const
{
    return registering() ? QStringLiteral("创建账号") : QStringLiteral("登录 Lumora");
}

QString Form::subtitle() const
{
    return QStringLiteral("连接你的 AI 工作空间");
}

QString Form::namePlaceholder() const
{
    return registering() ? QStringLiteral("3–16 位字母或数字") : QStringLiteral("邮箱或用户名");
}

QString Form::submitText() const
{
    return registering() ? QStringLiteral("注册并登录") : QStringLiteral("继续");
}

QString Form::switchPrompt() const
{
    return registering() ? QStringLiteral("已有账号？") : QStringLiteral("还没有账号？");
}

QString Form::switchText() const
{
    return registering() ? QStringLiteral("去登录") : QStringLiteral("立即注册");
}

void Form::submit()
{
    if (s) s->runSignIn();
}

void Form::passwordReturned()
{
    if (s && !s->signup()) s->runSignIn();
}

void Form::confirmReturned()
{
    if (s && s->signup()) s->runSignIn();
}

void Form::switchMode()
{
    if (!s || s->busy()) return;
    s->setSignup(!s->signup());
    s->setConfirm(QString());
    s->setNotice(QString());
}
