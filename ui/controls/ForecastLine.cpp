// The forecast line of the credit card and the tray panel (see ForecastLine.h).
#include "ui/controls/ForecastLine.h"

#include "session/Forecast.h"
#include "session/Session.h"

#include <QDateTime>

ForecastLine::ForecastLine(QObject *parent) : QObject(parent), ViewModel(this)
{
    connect(&day, &Today::turned, this, &ForecastLine::read);
}

void ForecastLine::setShown(bool value)
{
    if (value == day.shown()) return;
    day.setShown(value);
    emit shownChanged();
}

void ForecastLine::follow(Session &session)
{
    connect(&session, &Session::meChanged, this, &ForecastLine::read);
    connect(&session, &Session::recordRead, this, &ForecastLine::read);
    connect(&session, &Session::ledgerChanged, this, &ForecastLine::read);
    connect(&session, &Session::signedChanged, this, &ForecastLine::read);
}

void ForecastLine::sessionSet()
{
    emit sessionChanged();
    read();
}

void ForecastLine::read()
{
    QString now;
    if (s && s->isSigned() && s->ledger().profile() == s->profile())
        now = Forecast::line(Forecast::of(s->ledger().entries(), s->me(),
                                          QDateTime::currentSecsSinceEpoch(), Today::zone()));
    if (now == m_text) return;
    m_text = now;
    emit textChanged();
}
