// The figures and conditions of the menu panel, read from the session's account record, so that
// the panel's QML only lays them out.
#pragma once

#include "session/Today.h"
#include "ui/ViewModel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MenuPanelModel : public QObject, public ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QString percent READ percent NOTIFY changed)
    Q_PROPERTY(QString plan READ plan NOTIFY changed)
    Q_PROPERTY(QString credits READ credits NOTIFY changed)
    Q_PROPERTY(QString held READ held NOTIFY changed)
    Q_PROPERTY(QString queued READ queued NOTIFY changed)
    Q_PROPERTY(QString today READ today NOTIFY changed)
    Q_PROPERTY(bool plans READ plans NOTIFY changed)
    Q_PROPERTY(bool redeemable READ redeemable NOTIFY changed)
    // The account's most recent project folder, and the entry that opens a terminal there:
    // "在 <name> 中打开终端"; both empty without one.
    Q_PROPERTY(QString recentFolder READ recentFolder NOTIFY recentChanged)
    Q_PROPERTY(QString recent READ recent NOTIFY recentChanged)
    // Whether the panel is on screen: its day is then looked at each minute.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    explicit MenuPanelModel(QObject *parent = nullptr);

    QString percent() const; // the ratio rounded, as in the status image: "82%"
    QString plan() const;    // the plan badge: the record's plan, or "尚未开通"
    QString credits() const; // "credit / total"
    QString held() const;    // the held line, or empty when nothing is held
    QString queued() const;  // the queued and legacy line, or empty when neither is there
    QString today() const;   // "今日已用 X 积分", from the account's ledger
    bool plans() const;      // the record offers plans: the recharge link is shown
    bool redeemable() const; // the code is not blank: "兑换" can be pressed
    bool shown() const { return day.shown(); }
    void setShown(bool value);

    QString recentFolder() const { return latest; }
    // The text of the panel's button and of the tray menu's entry, cut to fit the button.
    QString recent() const;
    // The entry's text for `folder`: its name, cut in the middle when long; with `room`, cut
    // until the text fits that width in the panel button's face.
    static QString recentText(const QString &folder, qreal room = 0);
    // What the panel's button leaves its text: the column less its padding and the symbol.
    static constexpr qreal recentRoom = 272 - 2 * 15 - 19;
    // Looks at the account's recent folders again, as a menu that offers them does (those gone
    // are dropped); the panel does when it shows, the tray's menu when the host opens it.
    Q_INVOKABLE void reread();
    // Opens a terminal in the most recent folder.
    Q_INVOKABLE void openRecent();

signals:
    void sessionChanged();
    void changed();
    void shownChanged();
    void recentChanged();

private:
    void follow(Session &session) override;
    void sessionSet() override;

    Today day; // today's spend starts again with the day
    QString latest;
};
