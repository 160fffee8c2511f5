// Sign-in card texts and rules.
#include "ui/signin/SignInCardModel.h"
#include "ui/Texts.h"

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
    return registering() ? Texts::Ui::signUpTitle : Texts::Ui::signInTitle;
}

QString SignInCardModel::subtitle() const
{
    return Texts::Ui::signInSubtitle;
}

QString SignInCardModel::namePlaceholder() const
{
    return registering() ? Texts::Ui::newNameHint : Texts::Ui::nameHint;
}

QString SignInCardModel::submitText() const
{
    return registering() ? Texts::Ui::signUpAction : Texts::Ui::signInAction;
}

QString SignInCardModel::switchPrompt() const
{
    return registering() ? Texts::Ui::haveAccount : Texts::Ui::noAccount;
}

QString SignInCardModel::switchText() const
{
    return registering() ? Texts::Ui::toSignIn : Texts::Ui::toSignUp;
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
