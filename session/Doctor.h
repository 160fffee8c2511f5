// The line doctor: checks the way from this desktop to a working Codex step by step, and says
// which step failed and why. Signed in it runs seven steps: the relay's name resolves, a
// connection opens, TLS holds, the relay answers as a relay and accepts the session, the current
// model is available, a streamed reply arrives, and Codex is ready for the profile. Signed out
// it runs the first three, which need no account. The first failing step ends the run; the later
// ones stay not run.
//
// Step 6 is the line test's own request, billed as the line test is: a full run is started only
// after the user agreed to it. Nothing of the session changes: the doctor reads the account and
// asks for a probe token, but keeps neither, stores no launch token and writes no file of the
// account.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class Session;

class Doctor : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Waiting, // not run (yet)
        Running,
        Passed,
        Failed,
        Noted, // nothing to check, or something to know that is no fault
    };
    struct Step
    {
        QString title;
        State state = State::Waiting;
        qint64 ms = -1; // how long it took; -1 while not run
        QString line;
        QStringList details;
    };

    // The titles of the seven steps, in order.
    static QStringList titles();

    // `full`: the seven steps, for the signed-in account; otherwise the first three.
    Doctor(Session &session, bool full, QObject *parent = nullptr);
    ~Doctor() override;

    bool full() const { return whole; }
    const QList<Step> &steps() const { return list; }
    bool running() const { return m_running; }
    // The index of the step that failed in the last run, or -1.
    int failedAt() const;

    // Starts a run from step 1; dropped while one runs. A full run sends the billed request of
    // step 6, so it is started only once the user agreed.
    void run();
    // Ends a run under way; its steps not yet finished go back to not run. A sign-out does it too.
    void stop();

    // The whole report as plain text for support: the relay, the way to it, the system, and each
    // step with its mark, time, line and details. It carries no token, password or launch token.
    QString report() const;

    // "12 ms", "1.3 s".
    static QString elapsed(qint64 ms);
    // The word for a step's state in the report and for screen readers.
    static QString word(State state);

    // Limits: each network step, and each child process of the Codex step. Tests may shorten them.
    std::chrono::milliseconds limit{10000};
    std::chrono::milliseconds codexLimit{5000};

    // What the user is typing that a report must never carry either (the sign-in card's
    // password fields), read whenever a text is scrubbed.
    std::function<QStringList()> typed;

signals:
    void changed();
    void finished();

private:
    QCoro::Task<> go(quint64 mine);
    void reset();
    void begin(int index);
    // Ends step `index` with what was found; true when the run goes on.
    bool end(int index, State state, QString line, QStringList details, qint64 ms);
    // `text` with every secret the run knows blanked out, in case a relay echoes one.
    QString scrubbed(QString text) const;

    Session &session;
    const bool whole;
    QList<Step> list;
    bool m_running = false;
    quint64 generation = 0;
    QObject *scope = nullptr; // the run's relay requests and socket end with it
    QString grant;            // the probe token of the run under way, dropped at its end
    QString route;            // how the relay was reached, for the report
};
