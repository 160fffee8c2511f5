// Session: the one state object of the application. It owns the relay client, holds the signed-in
// account, the notice line and the page on show, and runs every user action as a coroutine on the
// main thread. Its flows live in rooms of their own that it owns and hands to the views: the
// payment (PaymentFlow), the launch and line test (LaunchFlow), and what is typed into the wallet,
// whose redeem code two views share (WalletForm). Views read its properties and call its
// invokable operations.
#pragma once

#include "service/API.h"
#include "service/Json.h"
#include "session/Account.h"
#include "session/Era.h"
#include "session/Keep.h"
#include "session/LaunchFlow.h"
#include "session/Ledger.h"
#include "session/Loop.h"
#include "session/PaymentFlow.h"
#include "session/WalletForm.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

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
    Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY noticeChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(QJsonObject me READ record NOTIFY meChanged)
    Q_PROPERTY(Page page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(PaymentFlow *payment READ paymentRoom CONSTANT)
    Q_PROPERTY(LaunchFlow *launch READ launchRoom CONSTANT)
    Q_PROPERTY(WalletForm *walletForm READ walletFormRoom CONSTANT)

    // Derived from `me` on every read (session/Account.h).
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
    // "保持登录": whether the sign-in is kept for the next start.
    Q_PROPERTY(Keep *keep READ keep CONSTANT)

public:
    // The pages of the signed-in window, in the order of the sidebar's entries.
    enum class Page { Home, Wallet, History };
    Q_ENUM(Page)

    // What the sign-in card hands over: the typed fields and the mode (registration or not).
    struct Credentials
    {
        Credentials(QString name, QString password, QString confirm = {}, bool signup = false)
            : name(std::move(name)), password(std::move(password)), confirm(std::move(confirm)),
              signup(signup)
        {
        }
        QString name;
        QString password;
        QString confirm; // compared in registration mode only
        bool signup = false;
    };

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
    // The notice of the last action, followed by what could not be saved (see unsaved()).
    QString notice() const;
    bool failed() const { return m_failed || !m_unsaved.isEmpty(); }
    const Json &me() const { return m_me; }
    // Every history entry the account's records brought, kept across sign-outs and restarts.
    const Ledger &ledger() const { return m_ledger; }
    QJsonObject record() const { return m_me.object(); }
    Page page() const { return m_page; }
    PaymentFlow &payment() { return m_payment; }
    const PaymentFlow &payment() const { return m_payment; }
    LaunchFlow &launch() { return m_launch; }
    const LaunchFlow &launch() const { return m_launch; }
    WalletForm &walletForm() { return m_wallet; }

    void setNotice(const QString &value) { assign(m_notice, value, &Session::noticeChanged); }
    void setPage(Page value) { assign(m_page, value, &Session::pageChanged); }

    QString profile() const;
    QString accountName() const { return Account::name(m_me); }
    QString model() const { return Account::model(m_me); }
    QString title() const { return Account::title(m_me); }
    bool usable() const { return Account::usable(m_me); }
    // The period has an end and it has passed, judged as `expiry` judges it ("已到期").
    bool ended() const { return Account::ended(m_me); }
    QList<Json> models() const { return Account::models(m_me); }
    QJsonArray modelList() const { return Account::modelList(m_me); }
    double ratio() const { return Account::ratio(m_me); }
    QString expiry() const { return Account::expiry(m_me); }
    // How long until `expiry` reads differently with the clock alone (the days left drop or the
    // period ends); none when only a new record can change it. Views that show the line wake
    // then to read it again.
    std::optional<std::chrono::milliseconds> expiryTurn() const
    {
        return Account::expiryTurn(m_me);
    }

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
    QCoro::Task<> signIn(Credentials typed);
    QCoro::Task<> redeem(QString code);
    // Signs in with a sign-in token kept from an earlier run (Keep): the account record is read
    // with it and nothing else is sent. Fails as refresh does, and stays signed out then.
    QCoro::Task<> resume(QString token);
    Keep *keep() const { return m_keep; }

    // Revokes the token at the relay, then forgets the account locally whatever the relay said.
    QCoro::Task<> signOut();

    // Fails with Issue when a relay reply of the account record lacks "models".
    static Json checked(Json reply);

    // What the views call.
    void runSignIn(const Credentials &typed);
    Q_INVOKABLE void runRefresh();
    Q_INVOKABLE void confirmLogout();
    Q_INVOKABLE void answerLogout(int button); // 0 is "退出"

    // The texts of the sign-out confirmation: message, informative text, buttons in order.
    static const QString logoutMessage;
    static const QString logoutDetail;
    static const QStringList logoutButtons;

signals:
    void busyChanged();
    void signedChanged();
    void noticeChanged();
    void failedChanged();
    void meChanged();
    void usableChanged();
    void pageChanged();
    void ledgerChanged();

    // The UI shows a modal confirmation with these texts and answers through answerLogout().
    void logoutAsked(const QString &message, const QString &detail, const QStringList &buttons);

    // The relay answered a refresh with the account record (the credit poll's wake-up among
    // them), whether or not it differs from the one held.
    void recordRead();

private:
    // The flows reach the action wrapper, the era and the account record below.
    friend class PaymentFlow;
    friend class LaunchFlow;
    friend struct Era;

    // The rooms as QML reads them.
    PaymentFlow *paymentRoom() { return &m_payment; }
    LaunchFlow *launchRoom() { return &m_launch; }
    WalletForm *walletFormRoom() { return &m_wallet; }

    Era here() { return {this, epoch, generation}; }
    // An era whose requests live in a new run of `loop` (the poll or the watcher).
    Era renew(Loop &loop) { return {this, epoch, loop.renew(generation)}; }

    // Moves to a new sign-out generation: the flows of the old one are dropped, the requests they
    // wait on aborted, its action no longer holds `busy`, and its open questions are withdrawn.
    void turnOver();

    QCoro::Task<> perform(Era era, std::function<QCoro::Task<>()> body);
    // A relay request in the era's scope; throws Superseded when the era ended meanwhile,
    // whatever the relay answered.
    QCoro::Task<Json> call(Era era, QString path, Json body = {});
    QCoro::Task<> reread(Era era);

    // Sets `field` and emits `changed` when the value is new.
    template <typename T> void assign(T &field, const T &value, void (Session::*changed)())
    {
        if (field == value) return;
        field = value;
        emit(this->*changed)();
    }
    void setBusy(bool value) { assign(m_busy, value, &Session::busyChanged); }
    // Arms `periodEnd` for the record's end and tells `usable` when it has passed.
    void watchPeriodEnd();
    void setFailed(bool value);
    void setSigned(bool value) { assign(m_signed, value, &Session::signedChanged); }
    // A fresh account record from the relay: its history is kept first (keepHistory), then the
    // record is held.
    void take(const Json &record);
    // Signed in with `record`: the home page, the credit poll, and the launch tokens a locked
    // keyring kept tried again (the user may have unlocked it since the start).
    void enter(const Json &record);
    // Feeds the account's ledger with the history of `record`, once per new record.
    void keepHistory(const Json &record);
    void setMe(const Json &value);

    void startPolling();
    QCoro::Task<> pollLoop(Era era);

    Gateway *gateway;
    const Durations pace;

    bool m_busy = false;
    bool m_signed = false;
    QString m_notice;
    bool m_failed = false;
    QMap<QString, QString> m_unsaved; // what could not be saved → its notice
    Json m_me;
    // Wakes when the period's end passes, so that `usable` turns without a new record.
    QTimer periodEnd;
    bool wasEnded = false;
    Page m_page = Page::Home;
    Ledger m_ledger;

    // Generations: `epoch` moves on at each sign-out, and `generation` is the scope object whose
    // end aborts the relay requests of its flows. The runs of the credit poll and the payment
    // watcher have scopes of their own below it, so a sign-out ends them too.
    quint64 epoch = 0;
    QObject *generation;
    Loop poll;
    Keep *m_keep;
    bool asking = false; // a sign-out confirmation is on screen

    // Last: they hold the session and are made once it is whole.
    PaymentFlow m_payment{*this};
    LaunchFlow m_launch{*this};
    WalletForm m_wallet{*this};
};
