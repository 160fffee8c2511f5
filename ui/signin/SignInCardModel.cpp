// Sign-in card texts and rules.
#include "ui/signin/SignInCardModel.h"

#include "session/Session.h"

SignInCardModel::SignInCardModel(QObject *parent) : QObject(parent), ViewModel(this) {}

void SignInCardModel::follow(Session &session)
{
    connect(&session, &Session::signedChanged, this, &SignInCardModel::signedMoved);
}

void SignInCardModel::sessionSet()
{
    emit sessionChanged();
}

void SignInCardModel::signedMoved()
{
    if (s && s->isSigned()) {
        setPassword({});
        setConfirm({});
        setSignup(false);
    } else {
        setName({});
    }
}

void SignInCardModel::setName(const QString &value)
{
    if (m_name == value) return;
    m_name = value;
    emit nameChanged();
}

void SignInCardModel::setPassword(const QString &value)
{
    if (m_password == value) return;
    m_password = value;
    emit passwordChanged();
}

void SignInCardModel::setConfirm(const QString &value)
{
    if (m_confirm == value) return;
    m_confirm = value;
    emit confirmChanged();
}

void SignInCardModel::setSignup(bool value)
{
    if (m_signup == value) return;
    m_signup = value;
    emit modeChanged();
}

QString SignInCardModel::title() const
{
    return m_signup ? QStringLiteral("创建账号") : QStringLiteral("登录 Lumora");
}

QString SignInCardModel::subtitle() const
{
    return QStringLiteral("连接你的 AI 工作空间");
}

QString SignInCardModel::namePlaceholder() const
{
    return m_signup ? QStringLiteral("3–16 位字母或数字") : QStringLiteral("邮箱或用户名");
}

QString SignInCardModel::submitText() const
{
    return m_signup ? QStringLiteral("注册并登录") : QStringLiteral("继续");
}

QString SignInCardModel::switchPrompt() const
{
    return m_signup ? QStringLiteral("已有账号？") : QStringLiteral("还没有账号？");
}

QString SignInCardModel::switchText() const
{
    return m_signup ? QStringLiteral("去登录") : QStringLiteral("立即注册");
}

void SignInCardModel::submit()
{
    if (s) s->runSignIn({m_name, m_password, m_confirm, m_signup});
}

void SignInCardModel::passwordReturned()
{
    if (!m_signup) submit();
}

void SignInCardModel::confirmReturned()
{
    if (m_signup) submit();
}

void SignInCardModel::switchMode()
{
    if (!s || s->busy()) return;
    setSignup(!m_signup);
    setConfirm(QString());
    s->setNotice(QString());
}
