// The wallet's typed fields.
#include "session/WalletForm.h"

#include "session/Session.h"

WalletForm::WalletForm(Session &session) : QObject(&session), s(session) {}

void WalletForm::setCode(const QString &value)
{
    if (m_code == value) return;
    m_code = value;
    emit codeChanged();
}

void WalletForm::setCustomPoints(const QString &value)
{
    if (m_customPoints == value) return;
    m_customPoints = value;
    emit customPointsChanged();
}

void WalletForm::redeem()
{
    const QString trimmed = m_code.trimmed();
    if (trimmed.isEmpty()) return;
    s.task([this, trimmed] { return s.redeem(trimmed); });
}

void WalletForm::rechargeCustom()
{
    s.payment().rechargeCustom(m_customPoints);
}
