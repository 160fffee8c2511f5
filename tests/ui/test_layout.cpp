// Layout over time: the main window walked through every page and dialog, in both modes of the
// sign-in card and with credit figures of every length from the development relay, moving between
// the pages again and again. Once the transitions have settled, no text on screen is cut unless
// the design lets it be, and none reaches past its card or into its neighbours. Also the rules the
// layout rests on, without a window: the credit figure's shrink rule and the line height. And the
// credit's forecast with its longest lines, in the credit card and in the tray panel.
#include "session/Recent.h"
#include "session/Session.h"
#include "tests/support/Relay.h"
#include "tests/support/Scene.h"
#include "ui/Shell.h"
#include "ui/Texts.h"
#include "ui/controls/Type.h"
#include "ui/home/HomePageModel.h"
#include "ui/signin/SignInCardModel.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <cmath>
#include <memory>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

namespace {

bool inherits(const QObject *object, const char *className)
{
    for (const QMetaObject *m = object->metaObject(); m; m = m->superClass())
        if (qstrcmp(m->className(), className) == 0) return true;
    return false;
}

// Whether the object is of the QML type `name` (a C++ type, or a QML file's type and what
// derives from it).
bool isType(const QObject *object, const char *name)
{
    const QByteArray prefix = QByteArray(name) + "_QML";
    for (const QMetaObject *m = object->metaObject(); m; m = m->superClass())
        if (qstrcmp(m->className(), name) == 0 || QByteArray(m->className()).startsWith(prefix))
            return true;
    return false;
}

// Where a text's lines lie, in scene coordinates: its content box placed by its alignment within
// the item, inside the item's padding. A negative padding (a text set in lines lower than its
// font's own line box) takes the lines in from the box's edges.
QRectF letters(const QQuickItem *text)
{
    const qreal width = text->property("contentWidth").toReal();
    const qreal height = text->property("contentHeight").toReal();
    const qreal left = text->property("leftPadding").toReal();
    const qreal right = text->property("rightPadding").toReal();
    const qreal top = text->property("topPadding").toReal();
    const qreal bottom = text->property("bottomPadding").toReal();
    const int h = text->property("effectiveHorizontalAlignment").toInt();
    const int v = text->property("verticalAlignment").toInt();
    const qreal roomX = text->width() - left - right, roomY = text->height() - top - bottom;
    qreal x = left, y = top;
    if (h & Qt::AlignRight)
        x += roomX - width;
    else if (h & Qt::AlignHCenter)
        x += (roomX - width) / 2;
    if (v & Qt::AlignBottom)
        y += roomY - height;
    else if (v & Qt::AlignVCenter)
        y += (roomY - height) / 2;
    return text->mapRectToScene(
        QRectF(x, y - std::min<qreal>(top, 0), width,
               height + std::min<qreal>(top, 0) + std::min<qreal>(bottom, 0)));
}

// What the design lets be cut: the names of the texts that it gives a line limit, and the credit
// figure once it has shrunk to its floor.
bool mayBeCut(const QQuickItem *text)
{
    static const QStringList limited = {"planName", "expiry",    "modelLine",   "accountName",
                                        "title",    "modelName", "noticePlain", "entryName"};
    const QString name = text->objectName();
    if (limited.contains(name)) return true;
    if (name == QLatin1String("creditAmount"))
        return text->property("font").value<QFont>().pixelSize() <= HomePageModel::creditFloor;
    return false;
}

// A text's place for messages: the chain of named or typed items above it.
QString where(const QQuickItem *item)
{
    QStringList chain;
    for (; item && chain.size() < 6; item = item->parentItem()) {
        QString name = item->objectName();
        if (name.isEmpty()) {
            name = QString::fromLatin1(item->metaObject()->className()).section("_QML", 0, 0);
            if (name.startsWith("QQuick")) name = name.mid(6);
        }
        chain.prepend(name);
    }
    return chain.join(u'/');
}

// Paints nothing of its own and holds nothing: spacers, mouse areas, empty loaders.
bool empty(const QQuickItem *item)
{
    if (inherits(item, "QQuickMouseArea")) return true;
    if (!item->childItems().isEmpty() || item->flags() & QQuickItem::ItemHasContents) return false;
    return true;
}

// The ground a text stands on: the nearest control (card, button, dialog), filled rectangle, item
// with a filled ground of its own size (the sign-in card), scroll content or the window.
const QQuickItem *groundOf(const QQuickItem *text)
{
    for (const QQuickItem *up = text->parentItem(); up; up = up->parentItem()) {
        if (!up->parentItem()) return up;
        if (inherits(up, "QQuickControl")) return up;
        if (inherits(up, "QQuickRectangle") && (up->property("color").value<QColor>().alpha() > 0 ||
                                                up->property("gradient").value<QObject *>()))
            return up;
        if (auto *flick = up->parentItem();
            inherits(flick, "QQuickFlickable") &&
            flick->property("contentItem").value<QQuickItem *>() == up)
            return up;
        for (const QQuickItem *child : up->childItems())
            if (inherits(child, "QQuickRectangle") && child->size() == up->size() &&
                child->position() == QPointF() &&
                child->property("color").value<QColor>().alpha() > 0)
                return up;
    }
    return nullptr;
}

// Whether `a` is drawn before (under) `b`, both children of one parent.
bool under(const QQuickItem *a, const QQuickItem *b)
{
    if (a->z() != b->z()) return a->z() < b->z();
    const QList<QQuickItem *> order = a->parentItem()->childItems();
    return order.indexOf(const_cast<QQuickItem *>(a)) < order.indexOf(const_cast<QQuickItem *>(b));
}

QString describe(const QRectF &box)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

bool overlap(const QRectF &a, const QRectF &b)
{
    const QRectF both = a.intersected(b);
    return both.width() > 0.5 && both.height() > 0.5;
}

bool within(const QRectF &inner, const QRectF &outer)
{
    return inner.left() >= outer.left() - 0.5 && inner.right() <= outer.right() + 0.5 &&
           inner.top() >= outer.top() - 0.5 && inner.bottom() <= outer.bottom() + 0.5;
}

// Every fault of the texts on screen below `root`.
void audit(const QQuickItem *root, QStringList &faults)
{
    for (const QQuickItem *item : root->childItems()) {
        if (!item->isVisible() || item->opacity() <= 0) continue;
        // The orb is a drawing: its sparkle stands on its disk and the carousel's slides pass
        // through its round window by design.
        if (isType(item, "EnergyOrb")) continue;
        audit(item, faults);
        if (!inherits(item, "QQuickText") || item->property("text").toString().isEmpty()) continue;
        const QString text = item->property("text").toString();
        const QString place = where(item) + " \"" + text + '"';
        if (item->property("truncated").toBool() && !mayBeCut(item)) faults << place + " is cut";
        // Every text but the symbols' glyphs and the fields' own placeholders is set in lines of
        // the design's line height.
        const bool glyph =
            isType(item, "Symbol") || (item->parentItem() && isType(item->parentItem(), "Symbol"));
        const bool placeholder =
            inherits(item, "QQuickPlaceholderText") ||
            (item->parentItem() && inherits(item->parentItem(), "QQuickTextField"));
        if (!glyph && !placeholder) {
            const int size = item->property("font").value<QFont>().pixelSize();
            const int lines = item->property("lineCount").toInt();
            const qreal spacing = item->property("spacing").toReal();
            const qreal tall = lines * Type::lineHeight(size) + (lines - 1) * spacing;
            if (std::abs(item->implicitHeight() - tall) > 0.01)
                faults << place + QStringLiteral(" stands %1 high in %2 lines of %3 px, not %4")
                                      .arg(item->implicitHeight())
                                      .arg(lines)
                                      .arg(size)
                                      .arg(tall);
        }
        // A symbol's glyph is set larger than its mark's square (the icon font's own margin):
        // the mark is the square.
        const QQuickItem *mark = glyph && !isType(item, "Symbol") ? item->parentItem() : nullptr;
        const QRectF box =
            mark ? mark->mapRectToScene(QRectF(QPointF(), mark->size())) : letters(item);
        const QQuickItem *ground = groundOf(item);
        QRectF groundBox;
        if (ground) {
            const auto *flick = ground->parentItem();
            if (flick && inherits(flick, "QQuickFlickable") &&
                flick->property("contentItem").value<QQuickItem *>() == ground) {
                // The whole scrolled content, not the part in view.
                const qreal w = flick->property("contentWidth").toReal();
                const qreal h = flick->property("contentHeight").toReal();
                groundBox = ground->mapRectToScene(
                    QRectF(flick->property("originX").toReal(), flick->property("originY").toReal(),
                           w > 0 ? w : flick->width(), h > 0 ? h : flick->height()));
            } else {
                groundBox = ground->mapRectToScene(QRectF(QPointF(), ground->size()));
            }
            if (!within(box, groundBox))
                faults << place + QStringLiteral(" reaches past %1 (%2 beyond %3)")
                                      .arg(where(ground), describe(box), describe(groundBox));
        }
        // Its neighbours at every level up to its ground: what is drawn under it and holds it
        // whole is its background.
        for (const QQuickItem *level = item; level && level != ground;
             level = level->parentItem()) {
            const QQuickItem *parent = level->parentItem();
            if (!parent) break;
            for (const QQuickItem *other : parent->childItems()) {
                if (other == level || !Scene::shown(other) || empty(other)) continue;
                if (isType(other, "Shadow")) continue;
                const QRectF otherBox = other->mapRectToScene(QRectF(QPointF(), other->size()));
                if (!overlap(box, otherBox)) continue;
                // Grounds: what holds the text whole under it, a bare fill under it (a piece of
                // a ground, a highlight) and a bare edge drawn round it.
                if (under(other, level) && within(box, otherBox)) continue;
                const bool bare =
                    inherits(other, "QQuickRectangle") && other->childItems().isEmpty();
                if (bare && under(other, level)) continue;
                if (bare && other->property("color").value<QColor>().alpha() == 0 &&
                    within(box, otherBox))
                    continue;
                faults << place + " runs into " + where(other);
            }
        }
    }
}

} // namespace

// Runs one step of a walk and ends the walk at the first that fails.
#define STEP(step)                                                                                 \
    do {                                                                                           \
        step;                                                                                      \
        if (QTest::currentTestFailed()) return;                                                    \
    } while (false)

class TestLayout : public QObject, public Scene
{
    Q_OBJECT

public:
    // Pages here are walked with every length of figure: a person scrolls to what they click.
    TestLayout() { scrollsToClick = true; }

private:
    Relay relay;
    QQmlEngine engine;
    std::unique_ptr<Session> session;
    std::unique_ptr<QQuickWindow> window;
    QQuickWindow *view() const override { return window.get(); }
    // The sign-in card's model, which holds what is typed into the card.
    SignInCardModel *form() const { return window->findChild<SignInCardModel *>(); }

    // Waits until every transition has come to rest: the switch between the welcome page and
    // the workspace, the page's rise and fade, the sidebar's highlight, the card's mode change,
    // an opening dialog, and the layout itself.
    void settle()
    {
        QTRY_VERIFY(!session->busy());
        const bool in = session->isSigned();
        QTRY_COMPARE(find("welcome")->opacity(), in ? 0.0 : 1.0);
        if (QQuickItem *workspace = find("workspace"))
            QTRY_COMPARE(workspace->opacity(), in ? 1.0 : 0.0);
        if (in) {
            QQuickItem *page = find("page");
            QTRY_COMPARE(page->opacity(), 1.0);
            QTRY_COMPARE(page->y(), 0.0);
            QQuickItem *highlight = find("highlight");
            QQuickItem *entry = find(QStringLiteral("nav%1").arg(int(session->page())));
            while (entry && !isType(entry, "HoverLift"))
                entry = entry->parentItem();
            QVERIFY(entry);
            QTRY_COMPARE(highlight->y(), entry->y());
        } else {
            QQuickItem *block = find("confirmBlock");
            QTRY_COMPARE(block->height(),
                         form()->signup() ? block->property("fullHeight").toReal() : 0.0);
        }
        for (const char *dialog : {"lineTest", "logout"})
            if (QObject *d = find<QObject>(dialog); d && d->property("visible").toBool())
                QTRY_VERIFY(d->property("opened").toBool());
        QVERIFY(QQuickTest::qWaitForPolish(window.get()));
    }

    // Once things have settled, the texts on screen as the design has them: nothing cut that
    // may not be, nothing past its card or into its neighbours, and on the home page the credit
    // figure as its rule gives it for its card, on one baseline with "积分" and the percentage.
    void check(const QString &state)
    {
        settle();
        if (QTest::currentTestFailed()) return;
        QStringList faults;
        audit(window->contentItem(), faults);
        QVERIFY2(faults.isEmpty(), qPrintable(state + ":\n  " + faults.join("\n  ")));
        QQuickItem *amount = find("creditAmount");
        if (!shown(amount)) return;
        const QString figure = amount->property("text").toString();
        QCOMPARE(figure, session->amount(session->me().n(QStringLiteral("credit"))));
        const HomePageModel::Fit fit =
            HomePageModel::fitCredit(find("creditCard")->width(), figure, text("percent"));
        QCOMPARE(amount->property("font").value<QFont>().pixelSize(), fit.size);
        QCOMPARE(amount->width(), fit.width);
        QCOMPARE(amount->property("truncated").toBool(), fit.cut);
        auto baseline = [](QQuickItem *item) {
            return item->mapToScene(QPointF(0, item->baselineOffset())).y();
        };
        QCOMPARE(baseline(find("creditUnit")), baseline(amount));
        QCOMPARE(baseline(find("percent")), baseline(amount));
    }

    // The item's text; empty where there is none.
    QString text(const QString &name, const QString &within = {})
    {
        QObject *item = find<QObject>(name, within);
        return item ? item->property("text").toString() : QString();
    }

    // Selects page `index` in the sidebar and waits for its refresh.
    void go(int index)
    {
        const int before = relay.count("/me");
        click(QStringLiteral("nav%1").arg(index));
        QTRY_COMPARE(session->page(), Session::Page(index));
        QTRY_VERIFY(relay.count("/me") > before);
        QTRY_VERIFY(!session->busy());
    }

    // The account's record with figures of the given length: the credit, half of a total twice
    // as large, the same held and left from before, and two history entries of that size.
    static QJsonObject figures(qint64 credit)
    {
        QJsonArray history;
        if (credit > 0) {
            history.append(QJsonObject{{"kind", QStringLiteral("兑换码")},
                                       {"model", QString()},
                                       {"ts", 1767625440},
                                       {"delta", credit}});
            history.append(QJsonObject{{"kind", QStringLiteral("模型调用")},
                                       {"model", QStringLiteral("gpt-6.3-astra")},
                                       {"ts", 1767625380},
                                       {"delta", -credit}});
        }
        return {{"credit", credit}, {"total", 2 * credit},          {"held", credit},
                {"legacy", credit}, {"queued", credit > 0 ? 1 : 0}, {"history", history}};
    }

private slots:
    void initTestCase()
    {
        Shell::applyLook();
        Shell::prepare(&engine);
    }

    void init()
    {
        relay.control("reset");
        session = std::make_unique<Session>(relay.base());
        // Checkout pages are not opened in a browser here.
        session->payment().opener = [](const QUrl &) { return true; };
        openMain(engine, *session, window);
    }

    void cleanup()
    {
        window.reset();
        session.reset();
    }

    // The window fits the screen's free area: its full 1060 x 740 points where they fit, else
    // the largest size of that shape that does, with the whole page drawn within it (the test also
    // runs at QT_SCALE_FACTOR=1.5, where a 1920 x 1080 screen has 720 points of height).
    void fitsTheScreen()
    {
        const QRect free = window->screen()->availableGeometry();
        const double fit = window->property("fit").toDouble();
        QCOMPARE(fit, Shell::fit(QSizeF(1060, 740), free));
        QVERIFY(window->width() <= free.width() && window->height() <= free.height());
        if (fit == 1) QCOMPARE(window->size(), QSize(1060, 740));
        QCOMPARE(window->width(), int(std::floor(1060 * fit)));
        QCOMPARE(window->height(), int(std::floor(740 * fit)));
        auto *page = window->findChild<QQuickItem *>(QStringLiteral("fitted"));
        QVERIFY(page);
        const QRectF drawn = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
        QVERIFY2(drawn.right() <= window->width() + 0.5 && drawn.bottom() <= window->height() + 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(drawn.width()).arg(drawn.height())));
        // The page is not cut either: it fills the window to within a point.
        QVERIFY(drawn.width() >= window->width() - 1 && drawn.height() >= window->height() - 1);
    }

    // The figure's rule as a card narrows: the size never grows, the figure never takes more
    // than the room beside "积分" and the percentage, and it is cut only at its floor.
    void creditShrinksThenCuts_data()
    {
        QTest::addColumn<QString>("credit");
        for (const char *figure : {"0", "5", "999.9999", "12,345.6789", "123,456,789.1234"})
            QTest::newRow(figure) << QString::fromLatin1(figure);
    }
    void creditShrinksThenCuts()
    {
        QFETCH(QString, credit);
        const QString percent = QStringLiteral("100%");
        const qreal beside = Type::advance(Texts::Ui::credits, Type::face(11)) +
                             Type::advance(percent, Type::face(12, QFont::DemiBold)) + 18;
        int last = HomePageModel::creditDesignSize;
        bool shrank = false, cut = false;
        for (qreal card = 420; card >= 0; card -= 0.5) {
            const HomePageModel::Fit fit = HomePageModel::fitCredit(card, credit, percent);
            const qreal room = std::max<qreal>(0, card - 40 - beside);
            QVERIFY2(fit.size <= last, qPrintable(QString::number(card)));
            QVERIFY(fit.size >= HomePageModel::creditFloor);
            QVERIFY(fit.width <= room);
            // A text is cut exactly when it is wider than it is given.
            const qreal natural = Type::advance(credit, Type::face(fit.size, QFont::Bold));
            QCOMPARE(fit.cut, natural > fit.width);
            if (fit.cut) QCOMPARE(fit.size, HomePageModel::creditFloor);
            shrank |= fit.size < HomePageModel::creditDesignSize && !fit.cut;
            cut |= fit.cut;
            last = fit.size;
        }
        // The home page's own card (378 wide in the 1060-point window) holds every length whole.
        const HomePageModel::Fit home = HomePageModel::fitCredit(378, credit, percent);
        QVERIFY(!home.cut);
        QCOMPARE(home.size, HomePageModel::creditDesignSize);
        QVERIFY(cut);
        QVERIFY(shrank);
    }

    // A text of the views stands as many lines of 1.2 times its size as it has, plus the
    // spacing between them, in any face, weight and size.
    void lineHeight_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("lines");
        const QString one = QStringLiteral("剩余额度 Ag"),
                      three = QStringLiteral("好想法，\n值得\n即刻开始。");
        for (int size : {8, 10, 11, 12, 13, 19, 23, 29, 38}) {
            QTest::addRow("%d px, one line", size) << size << "sans" << one << 0 << 1;
            QTest::addRow("%d px, three lines", size) << size << "sans" << three << 0 << 3;
            QTest::addRow("%d px, three lines 6 apart", size) << size << "sans" << three << 6 << 3;
            QTest::addRow("%d px, monospaced", size) << size << "mono" << one << 0 << 1;
            QTest::addRow("%d px, bold, two lines 2 apart", size)
                << size << "bold" << QStringLiteral("1,423.4567\n积分") << 2 << 2;
        }
    }
    void lineHeight()
    {
        QFETCH(int, size);
        QFETCH(QString, face);
        QFETCH(QString, text);
        QFETCH(int, spacing);
        QFETCH(int, lines);
        QQmlComponent component(&engine);
        component.setData(
            QStringLiteral("import QtQuick\nimport Lumora\nLabel { font.pixelSize: %1; "
                           "spacing: %2; %3 }")
                .arg(size)
                .arg(spacing)
                .arg(face == "mono"   ? "font.family: Theme.mono"
                     : face == "bold" ? "font.weight: Font.Bold"
                                      : "")
                .toUtf8(),
            QUrl());
        std::unique_ptr<QObject> made(component.create());
        QVERIFY2(made, qPrintable(component.errorString()));
        auto *label = qobject_cast<QQuickItem *>(made.get());
        label->setProperty("text", text);
        QCOMPARE(label->property("lineCount").toInt(), lines);
        QCOMPARE(label->implicitHeight(), lines * size * 1.2 + (lines - 1) * spacing);
        // The letters sit in the first line: its baseline lies below the line's middle and
        // above its foot by at least the font's descent's share of the line.
        const qreal baseline = label->baselineOffset();
        QVERIFY2(baseline > size * 0.6 && baseline < size * 1.2 - size * 0.1,
                 qPrintable(QString::number(baseline)));
    }

    // The home page as tall as the design's measures make it, and where those fit in the window,
    // everything in view without scrolling: the Codex-configuration row and the settlement note
    // too. (With the model card as well the design's own measures reach 38 points past the fold.)
    void homeFits_data()
    {
        QTest::addColumn<bool>("model");
        QTest::addColumn<qreal>("design");
        QTest::addColumn<QStringList>("inView");
        // The greeting card (258), the metrics row (189), the model card (80), the
        // Codex-configuration row (14.4) and the note (13.2), 18 apart, with 4 round them.
        QTest::newRow("a note, no default model")
            << false << 4 + 258 + 18 + 189 + 18 + 14.4 + 18 + 13.2 + 4
            << QStringList{"greetingCard", "creditCard", "planCard", "configRow", "note"};
        QTest::newRow("the model card and a note")
            << true << 4 + 258 + 18 + 189 + 18 + 80 + 18 + 14.4 + 18 + 13.2 + 4
            << QStringList{"greetingCard", "creditCard", "planCard", "modelCard"};
    }
    void homeFits()
    {
        QFETCH(bool, model);
        QFETCH(qreal, design);
        QFETCH(QStringList, inView);
        QJsonObject members = figures(14234567);
        if (!model) members.insert("model", QString());
        relay.patchAccount("demo", members);
        session->runSignIn({QStringLiteral("demo"), QStringLiteral("demo1234")});
        QTRY_VERIFY(session->isSigned());
        STEP(settle());
        QQuickItem *home = find("home");
        QVERIFY(shown(find("note")));
        QCOMPARE(shown(find("modelCard")), model);
        // Layouts set their items on whole points: a few points of rounding.
        const qreal tall = home->property("contentHeight").toReal();
        QVERIFY2(tall <= design + 3,
                 qPrintable(QStringLiteral("%1 against %2").arg(tall).arg(design)));
        const QRectF fold = home->mapRectToScene(QRectF(QPointF(), home->size()));
        for (const QString &name : inView) {
            QQuickItem *item = find(name);
            const QRectF box = item->mapRectToScene(QRectF(QPointF(), item->size()));
            QVERIFY2(within(box, fold), qPrintable(QStringLiteral("%1 ends at %2, the page at %3")
                                                       .arg(name)
                                                       .arg(box.bottom())
                                                       .arg(fold.bottom())));
        }
    }

    // The terminal's menu of recent folders: a short name and the longest a folder can have
    // (255 bytes), each entry on its line inside the menu, the menu whole inside the window.
    void terminalMenuFits()
    {
        relay.patchAccount("demo", figures(14234567));
        session->runSignIn({QStringLiteral("demo"), QStringLiteral("demo1234")});
        QTRY_VERIFY(session->isSigned());
        QTemporaryDir folders;
        const QString brief = folders.filePath(QStringLiteral("app"));
        const QString longest = folders.filePath(QString(85, QChar(0x9879))); // 项, 3 bytes each
        QVERIFY(QDir().mkpath(brief) && QDir().mkpath(longest));
        Recent &recent = session->launch().recent();
        const QString profile = session->profile();
        const auto forget = qScopeGuard([&] {
            recent.forget(profile, brief);
            recent.forget(profile, longest);
        });
        recent.remember(profile, brief);
        recent.remember(profile, longest);
        STEP(settle());
        STEP(click("terminalButton"));
        QObject *menu = find<QObject>("terminalMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        STEP(check("home, the terminal's menu open"));
        QQuickItem *box = menu->property("contentItem").value<QQuickItem *>();
        QVERIFY(box);
        const QRectF inMenu = box->mapRectToScene(QRectF(QPointF(), box->size()));
        const QRectF inWindow(QPointF(), window->size());
        QVERIFY2(within(inMenu, inWindow), qPrintable(describe(inMenu)));
        for (const char *name : {"recentFolder0", "recentFolder1", "chooseFolder"}) {
            QQuickItem *entry = find(name);
            QVERIFY2(entry, name);
            const QRectF line = entry->mapRectToScene(QRectF(QPointF(), entry->size()));
            QVERIFY2(within(line, inMenu), qPrintable(QString::fromLatin1(name) + ' ' +
                                                      describe(line) + " in " + describe(inMenu)));
        }
        QCOMPARE(find("recentFolder0")->property("text").toString(), QString(85, QChar(0x9879)));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("opened").toBool());
    }

    // The credit's forecast with its longest lines, and the longest credit figure beside it: on
    // the home page in one line inside the credit card, which is no taller for it (the plan card
    // sets the row's height), and whole in the tray panel.
    void forecastFits_data()
    {
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<qint64>("days"); // the period's end, in days from now
        QTest::addColumn<QString>("line");
        // 2 credits spent in the week: 1,000 credits last 3,500 days, beyond the scale both ways.
        QTest::newRow("beyond 999 days")
            << qint64(10000000) << qint64(20000)
            << QStringLiteral("按近 7 天用量，可用 999 天以上，早于套餐到期 999 天以上");
        // 285 credits last 997.5 days; the end 1996 days away comes 998 days later.
        QTest::newRow("just inside it")
            << qint64(2850000) << qint64(1996)
            << QStringLiteral("按近 7 天用量，约可用 997 天，早于套餐到期约 998 天");
    }
    void forecastFits()
    {
        QFETCH(qint64, credit);
        QFETCH(qint64, days);
        QFETCH(QString, line);
        const QDate today = QDate::currentDate();
        const auto noon = [&](int back) {
            return QDateTime(today.addDays(-back), QTime(12, 0)).toSecsSinceEpoch();
        };
        QJsonObject members = figures(credit);
        members.insert(
            "history",
            QJsonArray{
                QJsonObject{{"kind", "模型调用"},
                            {"model", "luna-mini"},
                            {"ts", noon(1)},
                            {"delta", -10000}},
                QJsonObject{{"kind", "模型调用"},
                            {"model", "luna-mini"},
                            {"ts", noon(2)},
                            {"delta", -10000}},
                QJsonObject{{"kind", "充值"}, {"model", ""}, {"ts", noon(30)}, {"delta", credit}}});
        members.insert("ends", QDateTime::currentSecsSinceEpoch() + days * 86400);
        relay.patchAccount("demo", members);
        session->runSignIn({QStringLiteral("demo"), QStringLiteral("demo1234")});
        QTRY_VERIFY(session->isSigned());
        STEP(check("home with the forecast"));
        QQuickItem *forecast = find("forecast");
        QVERIFY(shown(forecast));
        QCOMPARE(text("forecast"), line);
        QCOMPARE(forecast->property("lineCount").toInt(), 1);
        QQuickItem *card = find("creditCard");
        const QRectF box = letters(forecast);
        const QRectF inside = card->mapRectToScene(QRectF(QPointF(), card->size()))
                                  .adjusted(Type::cardPadding(), 0, -Type::cardPadding(), 0);
        QVERIFY2(box.right() <= inside.right() + 0.5,
                 qPrintable(describe(box) + " beyond " + describe(inside)));
        QCOMPARE(card->height(), find("planCard")->height());
        const qreal tall = find("home")->property("contentHeight").toReal();
        QVERIFY2(tall <= 4 + 258 + 18 + 189 + 18 + 80 + 18 + 14.4 + 18 + 13.2 + 4 + 3,
                 qPrintable(QString::number(tall)));

        // The tray panel of the same session.
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Lumora/MenuPanel.qml")));
        std::unique_ptr<QQuickWindow> panel(
            qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
                {{"s", QVariant::fromValue<QObject *>(session.get())}})));
        QVERIFY2(panel, qPrintable(component.errorString()));
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QVERIFY(QQuickTest::qWaitForPolish(panel.get()));
        QQuickItem *panelLine = panel->findChild<QQuickItem *>(QStringLiteral("forecast"));
        QVERIFY(panelLine && panelLine->isVisible());
        QCOMPARE(panelLine->property("text").toString(), line);
        // The panel's other texts are the tray test's; here the faults the line is part of.
        QStringList faults;
        audit(panel->contentItem(), faults);
        faults = faults.filter(QStringLiteral("/forecast"));
        QVERIFY2(faults.isEmpty(), qPrintable("panel:\n  " + faults.join("\n  ")));
    }

    // Every page and dialog, in both modes of the sign-in card, with a figure of each length
    // from the relay, and the pages visited again and again: after each step, once things
    // have settled, every text is whole and in its place.
    void walk_data()
    {
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<bool>("registering");
        QTest::newRow("0, registered") << qint64(0) << true;
        QTest::newRow("5") << qint64(50000) << false;
        QTest::newRow("999.9999") << qint64(9999999) << false;
        QTest::newRow("12,345.6789, registered") << qint64(123456789) << true;
        QTest::newRow("123,456,789.1234") << qint64(1234567891234) << false;
    }
    void walk()
    {
        QFETCH(qint64, credit);
        QFETCH(bool, registering);
        const QString name =
            registering ? QStringLiteral("walk%1").arg(credit) : QStringLiteral("demo");
        if (!registering) relay.patchAccount(name, figures(credit));

        STEP(check("welcome, signing in"));
        STEP(type("nameField", name));
        STEP(type("passwordField", "wrong-one"));
        STEP(press(Qt::Key_Return));
        QTRY_VERIFY(session->failed());
        STEP(check("welcome, a failed sign-in"));
        STEP(click("switchButton"));
        QTRY_VERIFY(form()->signup());
        STEP(check("welcome, registering"));
        if (registering) {
            form()->setPassword(QString());
            STEP(type("passwordField", "secret123"));
            STEP(type("confirmField", "secret123"));
            STEP(press(Qt::Key_Return));
            QTRY_VERIFY(session->isSigned());
            STEP(check("home, just registered"));
            relay.patchAccount(name, figures(credit));
            const int before = relay.count("/me");
            STEP(click("refreshButton"));
            QTRY_VERIFY(relay.count("/me") > before);
        } else {
            STEP(click("switchButton"));
            QTRY_VERIFY(!form()->signup());
            STEP(check("welcome, signing in again"));
            form()->setPassword(QString());
            STEP(type("passwordField", "demo1234"));
            STEP(press(Qt::Key_Return));
            QTRY_VERIFY(session->isSigned());
        }
        STEP(check("home"));

        STEP(go(1));
        STEP(check("wallet"));
        if (shown(find("rateToggle"))) {
            STEP(click("rateToggle"));
            QTRY_VERIFY(shown(find("rateDetails")));
            STEP(check("wallet, rates open"));
        }
        STEP(go(0));
        STEP(check("home after the wallet"));
        STEP(go(2));
        STEP(check("history"));
        if (shown(find("toWorkspace"))) {
            STEP(click("toWorkspace"));
            QTRY_COMPARE(session->page(), Session::Page::Home);
            STEP(check("home from the empty history"));
        } else {
            STEP(go(0));
            STEP(check("home after the history"));
        }

        STEP(go(1));
        STEP(type("codeField", "LUMORA-TRY-100"));
        STEP(click("redeemButton"));
        QTRY_VERIFY(!session->busy());
        QVERIFY2(!session->failed(), qPrintable(session->notice()));
        // A redeem ends on the home page.
        QTRY_COMPARE(session->page(), Session::Page::Home);
        STEP(check("home, just redeemed"));
        STEP(go(0));
        STEP(check("home after a redeem"));

        STEP(click("walletButton"));
        QTRY_COMPARE(session->page(), Session::Page::Wallet);
        STEP(check("wallet from the home page"));
        STEP(click("buy", "plan0"));
        QTRY_VERIFY(session->payment().paying());
        STEP(check("wallet, waiting for a payment"));
        STEP(click("cancelPayment"));
        QTRY_VERIFY(!session->payment().paying());
        STEP(check("wallet, payment cancelled"));

        for (int round = 1; round <= 2; ++round) {
            STEP(go(0));
            STEP(check(QStringLiteral("home, round %1").arg(round)));
            STEP(go(2));
            STEP(check(QStringLiteral("history, round %1").arg(round)));
            STEP(go(0));
            STEP(check(QStringLiteral("home after the history, round %1").arg(round)));
            STEP(go(1));
            STEP(check(QStringLiteral("wallet, round %1").arg(round)));
        }
        STEP(go(0));

        STEP(click("testButton"));
        QTRY_VERIFY(session->launch().testing());
        STEP(check("line-test dialog"));
        STEP(click("alertButton1", "lineTest"));
        QTRY_VERIFY(!session->launch().testing());
        STEP(check("home after the line-test dialog"));

        STEP(click("logoutButton"));
        QTRY_VERIFY(find<QObject>("logout")->property("visible").toBool());
        STEP(check("sign-out dialog"));
        STEP(click("alertButton0", "logout"));
        QTRY_VERIFY(!session->isSigned());
        STEP(check("welcome after signing out"));
    }
};

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
