// What the home page shows, worked out from the session's account record: the greeting and the
// status pill, the main button's face, the credit figures, the plan, whether the model card
// shows, and the settlement note. Also the page's actions. The page binds to these and calls them.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "session/Session.h"
#include "ui/ViewModel.h"

class HomePageModel : public QObject, public ViewModel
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
    // The width of the remaining-credit card, and what follows from it for the figure.
    Q_PROPERTY(qreal cardWidth READ cardWidth WRITE setCardWidth NOTIFY fitChanged)
    Q_PROPERTY(int creditSize READ creditSize NOTIFY fitChanged)
    Q_PROPERTY(qreal creditWidth READ creditWidth NOTIFY fitChanged)

public:
    // The remaining credit's row in its card: the figure, "积分" and the percentage on one
    // baseline. The figure keeps its design size while it fits beside the other two, shrinks
    // (in whole pixels) while it does not, down to 60 % of that size, and is then cut.
    static constexpr int creditDesignSize = 29;
    static constexpr int creditFloor = 18; // the least whole size not below 60 % of 29
    struct Fit
    {
        int size = creditDesignSize; // pixel size of the figure
        qreal width = 0;             // the width it is given
        bool cut = false;            // too long even at the floor: cut to that width
    };
    // The figure's size and width in a card `cardWidth` wide, for the texts shown: a function
    // of these alone, whatever order the page's layout settles in. The sizes of the card and the
    // row are the ones the page sets, from Type.
    static Fit fitCredit(qreal cardWidth, const QString &credit, const QString &percent);

    explicit HomePageModel(QObject *parent = nullptr);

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

    qreal cardWidth() const { return card; }
    void setCardWidth(qreal value);
    int creditSize() const { return fit.size; }
    qreal creditWidth() const { return fit.width; }

    // The main button: launches Codex when the account is usable, else leads to the wallet.
    Q_INVOKABLE void go();
    // "兑换积分  →": the wallet page, without a refresh.
    Q_INVOKABLE void wallet();
    // "测试连接": asks for confirmation first (the main window's dialog follows `testing`).
    Q_INVOKABLE void askTest();
    Q_INVOKABLE void original();

signals:
    void sessionChanged();
    void changed();
    void fitChanged();

private:
    void follow(Session &session) override;
    void sessionSet() override;
    bool usable() const;
    // Why the account can or cannot launch: the greeting and the ready line tell it.
    enum class Standing { Ready, New, Ended, SpentOut };
    Standing standing() const;
    void refit();

    qreal card = 0;
    Fit fit;
};
