// The line-doctor dialog's model.
#include "ui/window/DoctorModel.h"
#include "ui/Texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

namespace {

QString name(Doctor::State state)
{
    switch (state) {
    case Doctor::State::Waiting:
        return QStringLiteral("waiting");
    case Doctor::State::Running:
        return QStringLiteral("running");
    case Doctor::State::Passed:
        return QStringLiteral("passed");
    case Doctor::State::Failed:
        return QStringLiteral("failed");
    case Doctor::State::Noted:
        return QStringLiteral("noted");
    }
    return {};
}

} // namespace

DoctorModel::DoctorModel(QObject *parent) : QObject(parent), ViewModel(this) {}

DoctorModel::~DoctorModel() = default;

void DoctorModel::setFull(bool value)
{
    if (value == whole) return;
    whole = value;
    remake();
    emit fullChanged();
}

void DoctorModel::setForm(SignInCardModel *value)
{
    if (card == value) return;
    card = value;
    emit formChanged();
}

void DoctorModel::follow(Session &) {}

void DoctorModel::sessionSet()
{
    remake();
    emit sessionChanged();
}

void DoctorModel::remake()
{
    current.reset();
    ran = false;
    copied = false;
    if (s) {
        current = std::make_unique<Doctor>(*s, whole);
        current->typed = [this] {
            return card ? QStringList{card->password(), card->confirm()} : QStringList();
        };
        connect(current.get(), &Doctor::changed, this, [this] {
            copied = false;
            emit changed();
        });
        connect(current.get(), &Doctor::finished, this, [this] {
            ran = true;
            emit changed();
        });
    }
    emit changed();
}

QString DoctorModel::intro() const
{
    if (whole) return Texts::Ui::doctorIntroWhole;
    return Texts::Ui::doctorIntroSignedOut;
}

QVariantList DoctorModel::steps() const
{
    QVariantList rows;
    if (!current) return rows;
    const QList<Doctor::Step> &list = current->steps();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Doctor::Step &step = list.at(i);
        const QString time = Doctor::elapsed(step.ms);
        QString spoken =
            QStringLiteral("%1. %2：%3").arg(i + 1).arg(step.title, Doctor::word(step.state));
        if (!time.isEmpty()) spoken += QStringLiteral("，") + time;
        if (!step.line.isEmpty()) spoken += Texts::Ui::fullStop + step.line;
        if (!step.details.isEmpty()) spoken += u' ' + step.details.join(QStringLiteral("；"));
        rows.append(QVariantMap{{QStringLiteral("title"), step.title},
                                {QStringLiteral("state"), name(step.state)},
                                {QStringLiteral("time"), time},
                                {QStringLiteral("line"), step.line},
                                {QStringLiteral("details"), step.details.join(u'\n')},
                                {QStringLiteral("spoken"), spoken}});
    }
    return rows;
}

bool DoctorModel::running() const
{
    return current && current->running();
}

QString DoctorModel::summary() const
{
    if (!current) return {};
    if (copied) return Texts::Ui::doctorCopied;
    const QList<Doctor::Step> &list = current->steps();
    if (current->running()) {
        for (const Doctor::Step &step : list)
            if (step.state == Doctor::State::Running)
                return Texts::Ui::doctorChecking.arg(step.title);
        return Texts::Ui::doctorCheckingAny;
    }
    if (!ran) return {};
    const int failed = current->failedAt();
    if (failed >= 0) {
        const QString head = Texts::Ui::doctorFailedAt.arg(failed + 1).arg(list.at(failed).title);
        return head +
               (failed + 1 < list.size() ? Texts::Ui::doctorRestSkipped : Texts::Ui::fullStop);
    }
    if (!list.isEmpty() && list.last().state == Doctor::State::Waiting)
        return Texts::Ui::doctorStopped;
    return whole ? Texts::Ui::doctorAllPassed.arg(list.size()) : Texts::Ui::doctorReachPassed;
}

QString DoctorModel::startText() const
{
    return ran ? Texts::Ui::doctorAgain : Texts::Ui::doctorStart;
}

void DoctorModel::start()
{
    if (current) current->run();
}

void DoctorModel::stop()
{
    if (current) current->stop();
}

void DoctorModel::copy()
{
    if (!current) return;
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(current->report());
        copied = true;
        emit changed();
    }
}
