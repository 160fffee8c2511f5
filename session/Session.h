// Session: the one state object of the application. It owns the relay client, holds the signed-in
// account, the form fields, the notice line and the payment state, and runs every user action as
// a coroutine on the main thread. Views read its properties and call its invokable operations.
#pragma once

#include "service/API.h"
#include "service/Json.h"
#include "session/Ledger.h"
#include "session/Loop.h"
#include "session/Preferences.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Gateway;

// How often the background work wakes and when it gives up. Tests make them short.
struct Durations
{
    std::chrono::milliseconds poll{30000};    // credit poll: between two refreshes
    std::chrono::milliseconds watch{4000};    // payment watcher: between two status requests
    std::chrono::milliseconds budget{900000}; // payment watcher: waiting counted before timeout
    int failures = 3;                         // payment watcher: failed requests in a row
};

class Session : public QObject
{
    Q_OBJECT

    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // `signed` is a C++ keyword, which moc cannot take as a property name.
    Q_PROPERTY(bool signedIn READ isSigned NOTIFY signedChanged)
    Q_PROPERTY(bool signup READ signup WRITE setSignup NOTIFY signupChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString confirm READ confirm WRITE setConfirm NOTIFY confirmChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY noticeChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(QJsonObject me READ record NOTIFY meChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool testing READ testing WRITE setTesting NOTIFY testingChanged)
    Q_PROPERTY(bool paying READ paying NOTIFY paymentChanged)
    Q_PROPERTY(QString payPlan READ payPlan NOTIFY paymentChanged)
    Q_PROPERTY(QString payURL READ payURL NOTIFY paymentChanged)
    Q_PROPERTY(
        QString customPoints READ customPoints WRITE setCustomPoints NOTIFY customPointsChanged)

    // Derived from `me` on every read.
    Q_PROPERTY(QString profile READ profile NOTIFY meChanged)
    Q_PROPERTY(QString accountName READ accountName NOTIFY meChanged)
    Q_PROPERTY(QString model READ model NOTIFY meChanged)
    Q_PROPERTY(QString title READ title NOTIFY meChanged)
    // Credit, a model and a period that has not ended: what a launch needs (the relay still has
    // the last word). Changes with a record, and when the period's end passes.
    Q_PROPERTY(bool usable READ usable NOTIFY usableChanged)
    Q_PROPERTY(QJsonArray models READ modelList NOTIFY meChanged)
    Q_PROPERTY(double ratio READ ratio NOTIFY meChanged)
    Q_PROPERTY(QString expiry READ expiry NOTIFY meChanged)

public:
    // Makes the relay client for `base`; throws what Gateway throws (Issue) for a refused base.
    // Nothing is sent until sign-in.
    explicit Session(const QString &base, Durations durations = {}, QObject *parent = nullptr);
    ~Session() override;

    // The session of the application, for the relay base URL of the installed settings.
    // Throws Settings::Error or Issue when the setting is missing or refused.
    static std::unique_ptr<Session> fromSettings(QObject *parent = nullptr);

    Gateway &api() const { return *gateway; }

    bool busy() const { return m_busy; }
    bool isSigned() const { return m_signed; }
    bool signup() const { return m_signup; }
    QString name() const { return m_name; }
    QString password() const { return m_password; }
    QString confirm() const { return m_confirm; }
    QString code() const { return m_code; }
    // The notice of the last action, followed by what could not be saved (see unsaved()).
    QString notice() const;
    bool failed() const { return m_failed || !m_unsaved.isEmpty(); }
    const Json &me() const { return m_me; }
    // Every history entry the account's records brought, kept across sign-outs and restarts.
    const Ledger &ledger() const { return m_ledger; }
    QJsonObject record() const { return m_me.object(); }
    int page() const { return m_page; }
    bool testing() const { return m_testing; }
    bool paying() const { return m_paying; }
    QString payPlan() const { return m_payPlan; }
    QString payURL() const { return pay.url; }
    QString customPoints() const { return m_customPoints; }
    // Whether a launch of this sign-in stored a launch token for profile `id`.
    bool launchedHere(const QString &id) const { return launched.contains(id); }

    void setSignup(bool value);
    void setName(const QString &value);
    void setPassword(const QString &value);
    void setConfirm(const QString &value);
    void setCode(const QString &value);
    void setNotice(const QString &value);
    void setPage(int value);
    void setTesting(bool value);
    void setCustomPoints(const QString &value);

    QString profile() const;
    QString accountName() const;
    QString model() const;
    QString title() const;
    bool usable() const;
    // The period has an end and it has passed, judged as `expiry` judges it ("已到期").
    bool ended() const;
    QList<Json> models() const;
    QJsonArray modelList() const;
    double ratio() const;
    QString expiry() const;
    // How long until `expiry` reads differently with the clock alone (the days left drop or the
    // period ends); none when only a new record can change it. Views that show the line wake
    // then to read it again.
    std::optional<std::chrono::milliseconds> expiryTurn() const;

    // Records that `what` (a file of ours, in the user's words: "使用记录") could not be saved,
    // with the notice that says why, or, with an empty notice, that it was saved again. Each
    // such notice is told once, beside the actions' notices, and stays until its file is
    // written: a failure that repeats at every poll changes nothing on screen.
    void unsaved(const QString &what, const QString &notice);

    // A credit balance in ten-thousandths as the pages write it (Formats::amount).
    Q_INVOKABLE QString amount(qint64 value) const;

    // Runs one user action. Dropped (returns false) while another runs; otherwise `busy` is set
    // and the notice cleared before this returns, and a failure of `body` becomes the notice.
    bool task(std::function<QCoro::Task<>()> body);

    // Actions, meant to run through task().
    QCoro::Task<> refresh();
    QCoro::Task<> signIn();

    // Revokes the token at the relay, then forgets the account locally whatever the relay said.
    QCoro::Task<> signOut();

    // Fails with Issue when a relay reply of the account record lacks "models".
    static Json checked(Json reply);

    // What the views call.
    Q_INVOKABLE void runSignIn();
    Q_INVOKABLE void runRefresh();
    Q_INVOKABLE void confirmLogout();
    Q_INVOKABLE void answerLogout(int button); // 0 is "退出"
    Q_INVOKABLE void redeem();
    Q_INVOKABLE void recharge(const QVariantMap &plan);
    void recharge(const Json &plan);
    Q_INVOKABLE void rechargeCustom();
    Q_INVOKABLE void reopenPayment();
    Q_INVOKABLE void cancelPayment();

    // Re-reads the account, has the relay grant a launch token for its model, then either runs
    // the line test (`test`) or prepares the account's Codex profile and starts Codex in it: the
    // desktop application, or with `project` the command-line tool there in a terminal.
    QCoro::Task<> start(bool test = false, std::optional<QString> project = std::nullopt);
    Q_INVOKABLE void runStart();    // desktop launch with the profile, through task()
    Q_INVOKABLE void runLineTest(); // the line test, through task()
    // Asks for a project folder (folderAsked); a chosen one is launched in Terminal mode.
    Q_INVOKABLE void terminal();
    Q_INVOKABLE void answerFolder(const QUrl &folder); // an empty URL: the user cancelled
    // Opens the Codex desktop application with the user's own configuration, through task().
    Q_INVOKABLE void launchOriginal();

    // The accept button of the project-folder chooser.
    static const QString folderAccept;

    // The texts of the sign-out confirmation: message, informative text, buttons in order.
    static const QString logoutMessage;
    static const QString logoutDetail;
    static const QStringList logoutButtons;

    // Opens an address with the user's default handler; true when the system could. The
    // application hands in the desktop's URL handler; tests record instead. Without one, no
    // checkout page opens.
    std::function<bool(const QUrl &)> opener;

signals:
    void busyChanged();
    void signedChanged();
    void signupChanged();
    void nameChanged();
    void passwordChanged();
    void confirmChanged();
    void codeChanged();
    void noticeChanged();
    void failedChanged();
    void meChanged();
    void usableChanged();
    void pageChanged();
    void testingChanged();
    void paymentChanged();
    void customPointsChanged();
    void ledgerChanged();

    // The UI shows a modal confirmation with these texts and answers through answerLogout().
    void logoutAsked(const QString &message, const QString &detail, const QStringList &buttons);
    // The UI shows a modal chooser of one folder (no files) with this accept button and answers
    // through answerFolder().
    void folderAsked(const QString &accept);
    // The account the folder was asked for signed out: the UI closes the chooser unanswered.
    void folderWithdrawn();

    // The relay answered a refresh with the account record (the credit poll's wake-up among
    // them), whether or not it differs from the one held.
    void recordRead();
    // A checkout was paid and its credits are in `me`.
    void paymentLanded();

private:
    // A flow's hold on the sign-out generation it began in, and the scope its relay requests
    // live in. After every wait a flow checks it: once the account signed out, the flow's scope
    // ended (a stopped poll or watcher) or the session is gone, the flow ends without writing.
    struct Era
    {
        QPointer<Session> self;
        quint64 epoch = 0;
        QPointer<QObject> scope;
        bool live() const;
        void check() const; // throws Superseded when no longer live
    };
    Era here() { return {this, epoch, generation}; }

    // Moves to a new sign-out generation: the flows of the old one are dropped, the requests they
    // wait on aborted, its action no longer holds `busy`, and its open questions are withdrawn.
    void turnOver();

    QCoro::Task<> perform(Era era, std::function<QCoro::Task<>()> body);
    // A relay request in the era's scope; throws Superseded when the era ended meanwhile,
    // whatever the relay answered.
    QCoro::Task<Json> call(Era era, QString path, Json body = {});
    QCoro::Task<> reread(Era era);
    // Awaits `work`; throws Superseded when the era ended meanwhile, otherwise what `work` threw.
    QCoro::Task<> settle(Era era, QCoro::Task<> work);

    void setBusy(bool value);
    // Arms `periodEnd` for the record's end and tells `usable` when it has passed.
    void watchPeriodEnd();
    void setFailed(bool value);
    void setSigned(bool value);
    void setMe(const Json &value);
    void setPayment(bool paying, const QString &plan, const API::Checkout &page);

    // Deletes the launch token of profile `id`. A locked keyring keeps the item (deleting it would
    // take an unlock, which may prompt): the id is then remembered and tried again at the next
    // start or sign-in. True when the item is gone.
    bool drop(const QString &id);
    // Tries every remembered profile id again; ids whose item is still there stay remembered.
    void dropPending();

    void startPolling();
    void stopPolling();
    QCoro::Task<> pollLoop(Era era);

    QCoro::Task<> redeemCode(QString code);
    QCoro::Task<> checkout(Json body, QString plan);
    bool openCheckout();
    void watchPayment(const QString &id);
    QCoro::Task<> watchLoop(Era era, QString id);
    void applyPaid(const Json &reply);
    void endPayment();

    // The notice for a failure: `plain` keeps a refused connection's own description.
    static QString describe(std::exception_ptr failure, bool plain = false);

    Gateway *gateway;
    const Durations pace;

    bool m_busy = false;
    bool m_signed = false;
    bool m_signup = false;
    QString m_name;
    QString m_password;
    QString m_confirm;
    QString m_code;
    QString m_notice;
    bool m_failed = false;
    QMap<QString, QString> m_unsaved; // what could not be saved → its notice
    Json m_me;
    // Wakes when the period's end passes, so that `usable` turns without a new record.
    QTimer periodEnd;
    bool wasEnded = false;
    int m_page = 0;
    bool m_testing = false;
    bool m_paying = false;
    QString m_payPlan;
    API::Checkout pay; // the page and id of the running checkout
    QString m_customPoints;
    QStringList launched; // profile ids that a launch stored a token for since sign-in
    Preferences preferences;
    Ledger m_ledger;

    // Generations: `epoch` moves on at each sign-out, and `generation` is the scope object whose
    // end aborts the relay requests of its flows. The runs of the credit poll and the payment
    // watcher have scopes of their own below it, so a sign-out ends them too.
    quint64 epoch = 0;
    QObject *generation;
    Loop poll;
    Loop watcher;
    bool asking = false;   // a sign-out confirmation is on screen
    bool choosing = false; // the project-folder chooser is on screen
};
