// What the sign-in card shows and does in its two modes (sign-in and registration): the typed
// fields, its texts, the Return-key rules of its fields and the mode switch. The card binds to
// these and calls them. The fields follow the session: a sign-in empties the password fields and
// leaves registration; a sign-out empties the name.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "session/Session.h"
#include "ui/ViewModel.h"

class SignInCardModel : public QObject, public ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString confirm READ confirm WRITE setConfirm NOTIFY confirmChanged)
    // Registration mode.
    Q_PROPERTY(bool signup READ signup WRITE setSignup NOTIFY modeChanged)
    Q_PROPERTY(QString title READ title NOTIFY modeChanged)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString namePlaceholder READ namePlaceholder NOTIFY modeChanged)
    Q_PROPERTY(QString submitText READ submitText NOTIFY modeChanged)
    Q_PROPERTY(QString switchPrompt READ switchPrompt NOTIFY modeChanged)
    Q_PROPERTY(QString switchText READ switchText NOTIFY modeChanged)

public:
    explicit SignInCardModel(QObject *parent = nullptr);

    QString name() const { return m_name; }
    QString password() const { return m_password; }
    QString confirm() const { return m_confirm; }
    bool signup() const { return m_signup; }
    void setName(const QString &value);
    void setPassword(const QString &value);
    void setConfirm(const QString &value);
    void setSignup(bool value);

    QString title() const;
    QString subtitle() const;
    QString namePlaceholder() const;
    QString submitText() const;
    QString switchPrompt() const;
    QString switchText() const;

    // The submit button: signs in or registers, as the mode says.
    Q_INVOKABLE void submit();
    // Return in the password field submits only in sign-in mode; in registration mode the
    // confirmation still has to be typed.
    Q_INVOKABLE void passwordReturned();
    // Return in the confirmation field (registration only) submits.
    Q_INVOKABLE void confirmReturned();
    // Switches between sign-in and registration. The typed name and password stay; the
    // confirmation and the notice go, the failure flag stays until the next operation starts.
    Q_INVOKABLE void switchMode();

signals:
    void sessionChanged();
    void nameChanged();
    void passwordChanged();
    void confirmChanged();
    void modeChanged();

private:
    // Tells the session's kept sign-in whether anything is typed (a retry then waits).
    void typing();
    void follow(Session &session) override;
    void sessionSet() override;
    // Empties what the fields hold for the account that signed in or out.
    void signedMoved();

    QString m_name;
    QString m_password;
    QString m_confirm;
    bool m_signup = false;
};
