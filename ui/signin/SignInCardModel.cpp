// Sign-in card texts and rules.
#include "ui/signin/SignInCardModel.h"
#include "ui/Texts.h"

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

void SignInCardModel::typing()
{
    if (s) s->keep()->setTyping(!m_name.isEmpty() || !m_password.isEmpty());
}

void SignInCardModel::setName(const QString &value)
{
    if (m_name == value) return;
    m_name = value;
    emit nameChanged();
    typing();
}

void SignInCardModel::setPassword(const QString &value)
{
    if (m_password == value) return;
    m_password = value;
    emit passwordChanged();
    typing();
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
    return m_signup ? Texts::Ui::signUpTitle : Texts::Ui::signInTitle;
}

QString SignInCardModel::subtitle() const
{
    return Texts::Ui::signInSubtitle;
}

QString SignInCardModel::namePlaceholder() const
{
    return m_signup ? Texts::Ui::newNameHint : Texts::Ui::nameHint;
}

QString SignInCardModel::submitText() const
{
    return m_signup ? Texts::Ui::signUpAction : Texts::Ui::signInAction;
}

QString SignInCardModel::switchPrompt() const
{
    return m_signup ? Texts::Ui::haveAccount : Texts::Ui::noAccount;
}

QString SignInCardModel::switchText() const
{
    return m_signup ? Texts::Ui::toSignIn : Texts::Ui::toSignUp;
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
