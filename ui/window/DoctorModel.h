// What the line-doctor dialog shows: the steps of the doctor with their marks, times and lines,
// the line under them, and its buttons' actions. The home page opens it for the seven steps of
// the signed-in account, the sign-in page for the three that need none (`full` false).
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "session/Doctor.h"
#include "session/Session.h"
#include "ui/ViewModel.h"
#include "ui/signin/SignInCardModel.h"

#include <QPointer>

#include <memory>

class DoctorModel : public QObject, public ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(bool full READ full WRITE setFull NOTIFY fullChanged)
    // The sign-in card's fields, whose passwords the report blanks out (signed out only).
    Q_PROPERTY(SignInCardModel *form READ form WRITE setForm NOTIFY formChanged)
    Q_PROPERTY(QString intro READ intro NOTIFY fullChanged)
    // Each step: title, state ("waiting", "running", "passed", "failed", "noted"), time, line,
    // details (one a line) and spoken (the whole row for screen readers).
    Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)

public:
    explicit DoctorModel(QObject *parent = nullptr);
    ~DoctorModel() override;

    bool full() const { return whole; }
    void setFull(bool value);
    SignInCardModel *form() const { return card; }
    void setForm(SignInCardModel *value);
    QString intro() const;
    QVariantList steps() const;
    bool running() const;
    QString summary() const;
    QString startText() const;

    // "开始诊断": a full run sends the billed request of step 6, which the dialog's intro says.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    // "复制诊断信息": the report on the clipboard.
    Q_INVOKABLE void copy();

    Doctor *doctor() const { return current.get(); }

signals:
    void sessionChanged();
    void fullChanged();
    void formChanged();
    void changed();

private:
    void follow(Session &session) override;
    void sessionSet() override;
    void remake();

    bool whole = false;
    bool ran = false;    // a run has ended since the doctor was made
    bool copied = false; // the report went to the clipboard since the last change
    QPointer<SignInCardModel> card;
    std::unique_ptr<Doctor> current;
};
