// What the home page shows, worked out from the session's account record: the greeting and the
// status pill, the main button's face, the credit figures, the plan, whether the model card
// shows, and the settlement note. Also the page's actions. The page binds to these and calls them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Session.h"

class Figures : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(QString pillSymbol READ pillSymbol NOTIFY changed)
    Q_PROPERTY(QString pillText READ pillText NOTIFY changed)
    Q_PROPERTY(QString mainText READ mainText NOTIFY changed)
    Q_PROPERTY(QString mainSymbol READ mainSymbol NOTIFY changed)
    Q_PROPERTY(QString credit READ credit NOTIFY changed)
    Q_PROPERTY(QString percent READ percent NOTIFY changed)
    Q_PROPERTY(QString total READ total NOTIFY changed)
    Q_PROPERTY(QString plan READ plan NOTIFY changed)
    Q_PROPERTY(bool modelCard READ modelCard NOTIFY changed)
    Q_PROPERTY(QString modelLine READ modelLine NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)

public:
    explicit Figures(QObject *parent = nullptr);

    Session *session() const { return s; }
    void setSession(Session *value);

    QString greeting() const;
    QString pillSymbol() const;
    QString pillText() const;
    QString mainText() const;
    QString mainSymbol() const;
    // Remaining credit, as the session writes amounts.
    QString credit() const;
    // The remaining share of the period total in whole percent, truncated toward zero
    // (Formats::truncatedPercent); the orb and the usage bar are named by it too.
    QString percent() const;
    // "总额度 … 积分".
    QString total() const;
    QString plan() const;
    // The model card shows when the account has a default model and a model list.
    bool modelCard() const;
    QString modelLine() const;
    // The settlement note, or empty when nothing is held, queued or left from before.
    QString note() const;

    // The main button: launches Codex when the account is usable, else leads to the wallet.
    Q_INVOKABLE void go();
    // "兑换积分  →": the wallet page, without a refresh.
    Q_INVOKABLE void wallet();
    Q_INVOKABLE void terminal();
    // "测试连接": asks for confirmation first (the main window's dialog follows `testing`).
    Q_INVOKABLE void askTest();
    Q_INVOKABLE void original();

signals:
    void sessionChanged();
    void changed();

private:
    bool usable() const;

    QPointer<Session> s;
};
