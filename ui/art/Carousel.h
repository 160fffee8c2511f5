// The featured model families and the face of the model carousel: the slides of the current and
// the previous model, mid-way through their diagonal slide, under a round mask that fades them
// toward the rim, and the rotation that moves on to the next model every 2.8 seconds while the
// carousel is turning. ModelCarousel.qml animates `progress` after each step.
#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QQuickPaintedItem>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace FeaturedModel {

enum Case { OpenAI, Claude, DeepSeek, Kimi, Gemini };

// All cases, in the carousel's order.
const QList<Case> &allCases();
// The raw value: the mark's file name without ".png".
QString raw(Case model);
// The display name.
QString name(Case model);

// Resource folder of the marks.
inline constexpr const char *folder = ":/ModelMarks";

// The marks found in `dir`: one image per case whose "<raw>.png" exists and decodes.
QHash<Case, QImage> marksIn(const QString &dir);
// The marks of the application's resources, built once on first use.
const QHash<Case, QImage> &marks();

} // namespace FeaturedModel

class CarouselFace : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY slideChanged)
    Q_PROPERTY(int previous READ previous WRITE setPrevious NOTIFY slideChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY slideChanged)
    Q_PROPERTY(QString name READ name NOTIFY slideChanged)
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(bool turning READ turning WRITE setTurning NOTIFY turningChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY turningChanged)
    Q_PROPERTY(bool waiting READ waiting NOTIFY turningChanged)

public:
    explicit CarouselFace(QQuickItem *parent = nullptr);

    int count() const { return int(FeaturedModel::allCases().size()); }
    // The model on show (entering while progress < 1).
    int index() const { return current; }
    void setIndex(int value);
    // The model leaving, drawn while progress < 1.
    int previous() const { return before; }
    void setPrevious(int value);
    // 0: the previous slide in place; 1: the current slide in place.
    double progress() const { return step; }
    void setProgress(double value);
    // Display name of the model on show.
    QString name() const;
    // Back to the first model, at rest: what the carousel shows each time it comes on screen.
    Q_INVOKABLE void rewind();

    // Where the marks come from; the application's resources unless changed.
    QString folder() const { return source; }
    void setFolder(const QString &dir);

    // The carousel is on screen with motion allowed. Each change restarts the rotation: turned
    // on, the first step comes one interval later; turned off, no step comes.
    bool turning() const { return turn; }
    void setTurning(bool on);
    // Time between steps, in milliseconds.
    int interval() const { return clock.interval(); }
    void setInterval(int ms);
    // A step is pending.
    bool waiting() const { return clock.isActive(); }

    void paint(QPainter *painter) override;

signals:
    void slideChanged();
    void folderChanged();
    void turningChanged();
    // The carousel moved on to the next model; `progress` is left for the caller to animate.
    void advanced();

protected:
    void geometryChange(const QRectF &next, const QRectF &previous) override;

private:
    void slide(QPainter *painter, int model, QPointF offset, double opacity) const;
    const QHash<FeaturedModel::Case, QImage> &images() const;

    void advance();

    int current = 0;
    int before = 0;
    double step = 1;
    QString source = QString::fromLatin1(FeaturedModel::folder);
    QHash<FeaturedModel::Case, QImage> own; // marks of a folder other than the resources
    bool turn = false;
    QTimer clock;
    // A model's name in the font and length it is drawn in, and that font's line height.
    struct Caption
    {
        QFont font;
        QString text;
        double height = 0;
    };
    mutable QHash<FeaturedModel::Case, Caption> captions;
    mutable QHash<FeaturedModel::Case, QImage> scaled; // the marks at the size drawn
    QImage canvas;                                     // the slides before the mask
    std::vector<uchar> fade; // the round mask's opacity per pixel of the canvas
};
