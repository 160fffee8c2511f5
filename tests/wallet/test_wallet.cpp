// Wallet and history pages. Without a window: the wallet's rules (bounds, the typed number, the
// live price and its 64-bit guard, the button rules, the rate table's cells and footnote), the
// record times and the history lines, as tables. In the real main window against the development
// relay: buying a plan opens its checkout page and the payment lands by itself, a redeem shows up
// among the records, the empty history, the custom tile as it is typed into, closed recharge and
// the rate table. Last, the pages' gallery pictures (<build>/gallery/).
#include "session/Moment.h"
#include "session/Session.h"
#include "session/Texts.h"
#include "tests/support/Drive.h"
#include "tests/support/Relay.h"
#include "ui/Shell.h"
#include "ui/Texts.h"
#include "ui/history/HistoryPageModel.h"
#include "ui/signin/SignInCardModel.h"
#include "ui/wallet/WalletPageModel.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QJsonDocument>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <ctime>
#include <limits>
#include <memory>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

using namespace std::chrono_literals;

namespace {

const QString goOn = Texts::Ui::goOn;
const QString buyNow = Texts::Ui::buyNow;

Json parse(const QByteArray &json)
{
    return Json(QJsonDocument::fromJson(json).object());
}

void pinZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

// The first item named `name` at or below `root` in the visual tree.
QQuickItem *find(QQuickItem *root, const QString &name)
{
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *hit = find(child, name)) return hit;
    }
    return nullptr;
}

QString text(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// Presses a control the way assistive technology does.
bool press(QQuickItem *item)
{
    QAccessibleInterface *face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    if (!face || !face->actionInterface()) return false;
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

QString described(QQuickItem *item)
{
    QAccessibleInterface *face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return face ? face->text(QAccessible::Description) : QString();
}

// Types ASCII text into the window's focused item, one key at a time.
void type(QQuickWindow *window, const QString &typed)
{
    for (const QChar c : typed)
        QTest::keyClick(window, c.toLatin1());
}

// Waits for the next frame, by which the layouts have placed what was just made.
bool settle(QQuickWindow *window)
{
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    window->update();
    return frames.wait();
}

bool click(QQuickWindow *window, QQuickItem *item)
{
    if (!item || !settle(window)) return false;
    const QPointF centre(item->width() / 2, item->height() / 2);
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(centre).toPoint());
    return true;
}

// The main window of the application over one session.
struct Shown
{
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;

    bool show(Session &s)
    {
        Shell::prepare(&engine);
        engine.setInitialProperties({{QStringLiteral("s"), QVariant::fromValue(&s)}});
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Lumora/MainWindow.qml")));
        if (engine.rootObjects().isEmpty()) return false;
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window || !Shell::instance()->openWindow(QStringLiteral("main"))) return false;
        return QTest::qWaitForWindowExposed(window);
    }
    QQuickItem *item(const QString &name) const { return find(window->contentItem(), name); }
    QQuickItem *in(const QString &outer, const QString &name) const
    {
        return find(item(outer), name);
    }
    bool visible(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
};

} // namespace

class TestWallet : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Relay> relay;
    QList<QUrl> opened;

    // A session signed in to the relay as `name`, whose payment watcher wakes every 100 ms and
    // whose checkout pages are recorded instead of opened.
    std::unique_ptr<Session> signIn(const QString &name, const QString &password)
    {
        Durations pace;
        pace.watch = 100ms;
        auto s = std::make_unique<Session>(relay->base(), pace);
        s->payment().opener = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        if (!signInAs(*s, name, password, 10000)) return nullptr;
        return s;
    }
    // `s` signed in as `name`, in the main window `w` on `page`.
    bool open(std::unique_ptr<Session> &s, Shown &w, const QString &name, const QString &password,
              Session::Page page)
    {
        s = signIn(name, password);
        if (!s || !w.show(*s)) return false;
        s->setPage(page);
        return true;
    }

    // The body of the first request the relay received on `path`.
    QJsonObject firstBody(const QString &path)
    {
        const QList<QJsonObject> sent = relay->requests(path);
        if (sent.isEmpty()) return {};
        return QJsonDocument::fromJson(sent.constFirst().value("body").toString().toUtf8())
            .object();
    }

    // Types `typed` over whatever the field held, as the keyboard does.
    static void retype(QQuickWindow *window, QQuickItem *field, const QString &typed)
    {
        field->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Delete);
        type(window, typed);
    }

private slots:
    void initTestCase()
    {
        Shell::applyLook();
        QAccessible::setActive(true);
        relay = std::make_unique<Relay>();
    }

    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        pinZone("UTC");
        relay->control(QStringLiteral("reset"));
        opened.clear();
    }

    void stamps_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("epoch") << "en_US" << QByteArray("UTC") << qint64(0)
                               << "Jan 1, 1970 12:00 AM";
        QTest::newRow("afternoon")
            << "en_US" << QByteArray("UTC") << qint64(1767625440) << "Jan 5, 2026 3:04 PM";
        QTest::newRow("local zone")
            << "en_US" << QByteArray("Asia/Shanghai") << qint64(0) << "Jan 1, 1970 8:00 AM";
        QTest::newRow("chinese") << "zh_CN" << QByteArray("UTC") << qint64(1767625440)
                                 << "2026年1月5日 15:04";
        QTest::newRow("german") << "de_DE" << QByteArray("UTC") << qint64(1767625440)
                                << "5. Jan. 2026 15:04";
        // Hours and minutes only, also where the locale's short time carries seconds.
        QTest::newRow("C, with seconds")
            << "C" << QByteArray("UTC") << qint64(1767602453) << "5 Jan 2026 08:40";
        QTest::newRow("C, local zone")
            << "C" << QByteArray("Asia/Shanghai") << qint64(59) << "1 Jan 1970 08:00";
        QTest::newRow("chinese, with seconds")
            << "zh_CN" << QByteArray("UTC") << qint64(1767602453) << "2026年1月5日 08:40";
        QTest::newRow("english, with seconds")
            << "en_US" << QByteArray("UTC") << qint64(1767602453) << "Jan 5, 2026 8:40 AM";
    }

    void stamps()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, zone);
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        pinZone(zone.constData());
        QCOMPARE(moment(seconds), expected);
        // A usage record of that instant.
        QCOMPARE(HistoryPageModel::time(Json(QJsonObject{{"ts", seconds}})), expected);
    }

    // The custom offer's bounds, the typed number and the live price.

    void custom_data()
    {
        QTest::addColumn<QByteArray>("custom");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("note");

        const QByteArray offer = R"({"min":100,"max":1000000,"rateCents":10,"days":30})";
        const QString range = QStringLiteral("输入 100–1,000,000 的整数");
        const QString note = QStringLiteral("按需输入积分数量 · 有效期 30 天 · ¥0.10 / 积分");
        auto row = [&](const char *name, const QString &typed, bool valid, const QString &price) {
            QTest::newRow(name) << offer << typed << qint64(100) << qint64(1000000) << qint64(10)
                                << qint64(30) << valid << price << range << note;
        };
        row("spaces around 500", QStringLiteral(" 500 "), true, QStringLiteral("¥50.00"));
        row("line breaks and tabs", QStringLiteral("\n500\t"), true, QStringLiteral("¥50.00"));
        row("plus sign", QStringLiteral("+500"), true, QStringLiteral("¥50.00"));
        row("lower bound", QStringLiteral("100"), true, QStringLiteral("¥10.00"));
        row("upper bound", QStringLiteral("1000000"), true, QStringLiteral("¥100,000.00"));
        row("below", QStringLiteral("99"), false, QStringLiteral("—"));
        row("above", QStringLiteral("1000001"), false, QStringLiteral("—"));
        row("letters", QStringLiteral("abc"), false, QStringLiteral("—"));
        row("nothing", QString(), false, QStringLiteral("—"));
        row("decimal point", QStringLiteral("500.0"), false, QStringLiteral("—"));
        row("grouping separator", QStringLiteral("1,000"), false, QStringLiteral("—"));
        row("inner space", QStringLiteral("5 00"), false, QStringLiteral("—"));
        row("negative", QStringLiteral("-500"), false, QStringLiteral("—"));
        row("beyond 64 bits", QStringLiteral("99999999999999999999"), false, QStringLiteral("—"));

        QTest::newRow("no offer") << QByteArray("{}") << "1" << qint64(1) << qint64(1) << qint64(1)
                                  << qint64(1) << true << "¥0.01"
                                  << "输入 1–1 的整数"
                                  << "按需输入积分数量 · 有效期 1 天 · ¥0.01 / 积分";
        QTest::newRow("zero bounds")
            << QByteArray(R"({"min":0,"max":0,"rateCents":10,"days":30})") << "1" << qint64(1)
            << qint64(1) << qint64(10) << qint64(30) << true << "¥0.10"
            << "输入 1–1 的整数" << note;
        QTest::newRow("max below min")
            << QByteArray(R"({"min":500,"max":100,"rateCents":10,"days":30})") << "500"
            << qint64(500) << qint64(500) << qint64(10) << qint64(30) << true << "¥50.00"
            << "输入 500–500 的整数" << note;
        QTest::newRow("negative rate and days")
            << QByteArray(R"({"min":100,"max":1000,"rateCents":-5,"days":-3})") << "100"
            << qint64(100) << qint64(1000) << qint64(1) << qint64(1) << true << "¥1.00"
            << "输入 100–1,000 的整数"
            << "按需输入积分数量 · 有效期 1 天 · ¥0.01 / 积分";

        // The product of the typed number and the rate, both from outside, at the 64-bit edge.
        const QByteArray wide = R"({"min":1,"max":9223372036854775807,"rateCents":10,"days":30})";
        const QString wideRange = QStringLiteral("输入 1–9,223,372,036,854,775,807 的整数");
        QTest::newRow("product fits")
            << wide << "922337203685477580" << qint64(1) << std::numeric_limits<qint64>::max()
            << qint64(10) << qint64(30) << true << "¥92,233,720,368,547,758.00" << wideRange
            << note;
        QTest::newRow("product overflows")
            << wide << "922337203685477581" << qint64(1) << std::numeric_limits<qint64>::max()
            << qint64(10) << qint64(30) << true << "—" << wideRange << note;
        QTest::newRow("largest number, overflowing")
            << wide << "9223372036854775807" << qint64(1) << std::numeric_limits<qint64>::max()
            << qint64(10) << qint64(30) << true << "—" << wideRange << note;
    }

    void custom()
    {
        QFETCH(QByteArray, custom);
        QFETCH(QString, typed);
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        QFETCH(qint64, rate);
        QFETCH(qint64, days);
        QFETCH(bool, valid);
        QFETCH(QString, price);
        QFETCH(QString, placeholder);
        QFETCH(QString, note);
        const Json offer = parse(custom);
        QCOMPARE(WalletPageModel::effectiveMin(offer), low);
        QCOMPARE(WalletPageModel::effectiveMax(offer), high);
        QCOMPARE(WalletPageModel::effectiveRate(offer), rate);
        QCOMPARE(WalletPageModel::effectiveDays(offer), days);
        QCOMPARE(WalletPageModel::customValid(offer, typed), valid);

        const QVariantMap face = WalletPageModel::customCard(offer, false, QString(), typed);
        const bool priced = price != QStringLiteral("—");
        QCOMPARE(face.value("price").toString(), price);
        QCOMPARE(face.value("priced").toBool(), priced);
        QCOMPARE(face.value("placeholder").toString(), placeholder);
        QCOMPARE(face.value("note").toString(), note);
        QCOMPARE(face.value("action").toString(), buyNow);
        // Without a price there is nothing to buy.
        QCOMPARE(face.value("pressable").toBool(), priced);
        QCOMPARE(WalletPageModel::customFen(offer, typed).has_value(), priced);
    }

    // Which tile is selected and which buttons can be pressed, as a checkout opens.
    void buttons_data()
    {
        QTest::addColumn<bool>("paying");
        QTest::addColumn<QString>("payPlan");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("p1");     // action of plan p1, "-" when disabled
        QTest::addColumn<QString>("p2");     // the same for plan p2
        QTest::addColumn<QString>("custom"); // the same for the custom tile
        QTest::newRow("nothing open") << false << ""
                                      << "500" << buyNow << buyNow << buyNow;
        QTest::newRow("nothing open, nothing typed") << false << ""
                                                     << "" << buyNow << buyNow << "-";
        QTest::newRow("paying p1") << true << "p1"
                                   << "500" << goOn << "-"
                                   << "-";
        QTest::newRow("paying custom") << true << "custom"
                                       << ""
                                       << "-"
                                       << "-" << goOn;
        QTest::newRow("paying custom, number out of range") << true << "custom"
                                                            << "5"
                                                            << "-"
                                                            << "-" << goOn;
        // A stale plan id while nothing is open selects nothing.
        QTest::newRow("plan id without payment") << false << "p1"
                                                 << "" << buyNow << buyNow << "-";
    }

    void buttons()
    {
        QFETCH(bool, paying);
        QFETCH(QString, payPlan);
        QFETCH(QString, typed);
        QFETCH(QString, p1);
        QFETCH(QString, p2);
        QFETCH(QString, custom);
        const Json offer = parse(R"({"min":100,"max":1000000,"rateCents":10,"days":30})");
        auto face = [](const QVariantMap &tile) {
            return tile.value("pressable").toBool() ? tile.value("action").toString()
                                                    : QStringLiteral("-");
        };
        const QVariantMap one = WalletPageModel::planCard(parse(R"({"id":"p1"})"), paying, payPlan);
        const QVariantMap two = WalletPageModel::planCard(parse(R"({"id":"p2"})"), paying, payPlan);
        const QVariantMap own = WalletPageModel::customCard(offer, paying, payPlan, typed);
        QCOMPARE(face(one), p1);
        QCOMPARE(face(two), p2);
        QCOMPARE(face(own), custom);
        QCOMPARE(one.value("selected").toBool(), p1 == goOn);
        QCOMPARE(own.value("selected").toBool(), custom == goOn);
        QCOMPARE(own.value("action").toString(), custom == goOn ? goOn : buyNow);
    }

    void planTile_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("price");
        QTest::newRow("standard")
            << QByteArray(R"({"id":"p1","name":"标准版","points":5000,"days":30,"cents":9900})")
            << "标准版"
            << "5,000 积分"
            << "有效期 30 天"
            << "¥99.00";
        QTest::newRow("long period") << QByteArray(R"({"id":"y","points":12000,"days":1000})") << ""
                                     << "12,000 积分"
                                     << "有效期 1000 天"
                                     << "¥0.00";
        QTest::newRow("nothing") << QByteArray("{}") << ""
                                 << "0 积分"
                                 << "有效期 0 天"
                                 << "¥0.00";
    }

    void planTile()
    {
        QFETCH(QByteArray, plan);
        QFETCH(QString, name);
        QFETCH(QString, points);
        QFETCH(QString, days);
        QFETCH(QString, price);
        const QVariantMap tile = WalletPageModel::planCard(parse(plan), false, QString());
        QCOMPARE(tile.value("name").toString(), name);
        QCOMPARE(tile.value("points").toString(), points);
        QCOMPARE(tile.value("days").toString(), days);
        QCOMPARE(tile.value("price").toString(), price);
    }

    // The rate table: cells, the exchange rate and the footnote.
    void rates_data()
    {
        QTest::addColumn<QByteArray>("me");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("charge");
        QTest::addColumn<QString>("official");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("fx");
        const QByteArray seed = R"({"custom":{"rateCents":10},"rates":{"fx":7.2}})";
        const QByteArray both = R"({"charges":{"input":2.5,"output":3},"official":{"input":2.5}})";
        QTest::newRow("fractional charge") << seed << both << "input"
                                           << "2.5积分 / ¥0.25"
                                           << "官方 ¥18.00"
                                           << "¥0.10"
                                           << "7.200000";
        QTest::newRow("whole charge") << seed << both << "output"
                                      << "3积分 / ¥0.30"
                                      << "官方 ¥0.00"
                                      << "¥0.10"
                                      << "7.200000";
        QTest::newRow("missing key") << seed << both << "long"
                                     << "0积分 / ¥0.00"
                                     << "官方 ¥0.00"
                                     << "¥0.10"
                                     << "7.200000";
        QTest::newRow("no official prices")
            << seed << QByteArray(R"({"charges":{"input":1.25},"official":{}})") << "input"
            << "1.25积分 / ¥0.13" << Texts::Ui::officialNone << "¥0.10"
            << "7.200000";
        QTest::newRow("no custom offer: one fen")
            << QByteArray(R"({"rates":{"fx":7.1}})") << both << "input"
            << "2.5积分 / ¥0.03"
            << "官方 ¥17.75"
            << "¥0.01"
            << "7.100000";
        QTest::newRow("fx missing")
            << QByteArray(R"({"custom":{"rateCents":10}})") << both << "input"
            << "2.5积分 / ¥0.25"
            << "官方 ¥18.00"
            << "¥0.10"
            << "7.200000";
        QTest::newRow("fx zero") << QByteArray(R"({"rates":{"fx":0}})") << both << "input"
                                 << "2.5积分 / ¥0.03"
                                 << "官方 ¥18.00"
                                 << "¥0.01"
                                 << "7.200000";
        QTest::newRow("fx negative") << QByteArray(R"({"rates":{"fx":-3}})") << both << "input"
                                     << "2.5积分 / ¥0.03"
                                     << "官方 ¥18.00"
                                     << "¥0.01"
                                     << "7.200000";
        QTest::newRow("four digits at most")
            << seed << QByteArray(R"({"charges":{"read":0.123456}})") << "read"
            << "0.1235积分 / ¥0.01" << Texts::Ui::officialNone << "¥0.10"
            << "7.200000";
    }

    void rates()
    {
        QFETCH(QByteArray, me);
        QFETCH(QByteArray, model);
        QFETCH(QString, key);
        QFETCH(QString, charge);
        QFETCH(QString, official);
        QFETCH(QString, rate);
        QFETCH(QString, fx);
        const Json record = parse(me);
        const double exchange = WalletPageModel::exchangeRate(record);
        const qint64 fen = WalletPageModel::effectiveRate(record.obj(QStringLiteral("custom")));
        QCOMPARE(WalletPageModel::chargeText(parse(model), key, fen), charge);
        QCOMPARE(WalletPageModel::officialText(parse(model), key, exchange), official);
        QCOMPARE(WalletPageModel::footnoteText(fen, exchange),
                 Texts::Ui::footnote + rate + Texts::Ui::footnoteRate + fx + QStringLiteral("。"));

        // A row carries the five columns in order.
        const QVariantList cells =
            WalletPageModel::rateRow(parse(model), exchange, fen).value("cells").toList();
        QCOMPARE(cells.size(), 5);
        const int column =
            int(QStringList{"input", "output", "read", "short", "long"}.indexOf(key));
        QCOMPARE(cells.at(column).toMap().value("charge").toString(), charge);
    }

    void notes()
    {
        QCOMPARE(
            WalletPageModel::columns(),
            (QStringList{Texts::Ui::columnInput, Texts::Ui::columnOutput, Texts::Ui::columnRead,
                         Texts::Ui::columnShort, Texts::Ui::columnLong}));
        QStringList lines;
        for (const QVariant &line : WalletPageModel::notes())
            lines.append(line.toMap().value("name").toString() + u'|' +
                         line.toMap().value("quota").toString());
        QCOMPARE(lines, (QStringList{"体验版|1,000 积分 / 7 天", "标准版|5,000 积分 / 30 天",
                                     "专业版|11,000 积分 / 30 天", "旗舰版|24,000 积分 / 30 天",
                                     "自定义|100 – 1,000,000 积分 / 30 天"}));
    }

    // History lines

    void historyLines_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("change");
        QTest::newRow("gain") << QByteArray(R"({"kind":"充值","ts":1767625440,"delta":15000})")
                              << "充值  "
                              << "Jan 5, 2026 3:04 PM"
                              << "+1.5";
        QTest::newRow("whole gain") << QByteArray(R"({"kind":"K","ts":0,"delta":10000})") << "K  "
                                    << "Jan 1, 1970 12:00 AM"
                                    << "+1";
        QTest::newRow("use") << QByteArray(
                                    R"({"kind":"模型调用","model":"luna-mini","delta":-2500})")
                             << "模型调用  luna-mini"
                             << "Jan 1, 1970 12:00 AM"
                             << "-0.25";
        QTest::newRow("zero") << QByteArray(R"({"kind":"K","delta":0})") << "K  "
                              << "Jan 1, 1970 12:00 AM"
                              << "0";
        QTest::newRow("smallest") << QByteArray(R"({"delta":1})") << "  "
                                  << "Jan 1, 1970 12:00 AM"
                                  << "+0.0001";
        QTest::newRow("grouped") << QByteArray(R"({"delta":123456789})") << "  "
                                 << "Jan 1, 1970 12:00 AM"
                                 << "+12,345.6789";
        QTest::newRow("ts as text") << QByteArray(R"({"kind":"K","ts":"soon"})") << "K  "
                                    << "Jan 1, 1970 12:00 AM"
                                    << "0";
    }

    void historyLines()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, title);
        QFETCH(QString, time);
        QFETCH(QString, change);
        const Session idle(relay->base());
        QCOMPARE(HistoryPageModel::title(parse(entry)), title);
        QCOMPARE(HistoryPageModel::time(parse(entry)), time);
        QCOMPARE(HistoryPageModel::change(idle, parse(entry)), change);
    }

    // In the window

    // A new user buys a plan: the checkout page opens through the URL seam, the tile waits, the
    // payment on the relay's page lands by itself; then a redeem; both show among the records.
    void buyThenRedeem()
    {
        std::unique_ptr<Session> s;
        Shown w;
        QVERIFY(open(s, w, "empty", "empty1234", Session::Page::Wallet));
        QTRY_VERIFY(w.item("plan1"));
        QCOMPARE(text(w.in("plan1", "price")), QStringLiteral("¥89.00"));
        QVERIFY(w.visible("customTile"));
        QVERIFY(!w.visible("waitingStrip"));
        QVERIFY(!w.visible("waitingBadge"));

        QQuickItem *buy = w.in("plan1", "buy");
        QCOMPARE(text(buy), buyNow);
        QVERIFY(click(w.window, buy));
        QTRY_VERIFY(s->payment().paying());
        QCOMPARE(s->payment().payPlan(), QStringLiteral("pro"));
        QCOMPARE(opened, QList<QUrl>{QUrl(s->payment().payURL())});
        QCOMPARE(text(buy), goOn);
        QVERIFY(buy->isEnabled());
        for (const char *other : {"plan0", "plan2", "plan3"})
            QVERIFY2(!w.in(other, "buy")->isEnabled(), other);
        QVERIFY(!w.item("customBuy")->isEnabled());
        QVERIFY(w.visible("waitingStrip"));
        QVERIFY(w.visible("waitingBadge"));

        // "继续支付" and "重新打开支付页面" open the same page again.
        QVERIFY(press(buy));
        QVERIFY(press(w.item("reopenPayment")));
        QCOMPARE(opened, (QList<QUrl>{QUrl(s->payment().payURL()), QUrl(s->payment().payURL()),
                                      QUrl(s->payment().payURL())}));

        relay->pay(QUrl(s->payment().payURL()).path().section(u'/', -1));
        QTRY_VERIFY(!s->payment().paying());
        QCOMPARE(s->notice(), Texts::Session::paid);
        QTRY_VERIFY(!w.visible("waitingStrip"));
        QVERIFY(!w.visible("waitingBadge"));
        QCOMPARE(text(w.in("plan1", "buy")), buyNow);
        QVERIFY(w.in("plan0", "buy")->isEnabled());
        QCOMPARE(s->me().n("credit"), qint64(1000) * 10000);

        s->setPage(Session::Page::History);
        QTRY_VERIFY(w.item("record0"));
        QCOMPARE(text(w.in("record0", "title")), QStringLiteral("充值  "));
        QCOMPARE(text(w.in("record0", "change")), QStringLiteral("+1,000"));
        QVERIFY(!w.in("record0", "divider")->isVisible());
        QVERIFY(!w.visible("emptyState"));

        s->setPage(Session::Page::Wallet);
        QTRY_VERIFY(w.item("codeField"));
        QVERIFY(!w.item("redeemButton")->isEnabled());
        w.item("codeField")->forceActiveFocus();
        type(w.window, QStringLiteral("LUMORA-TRY-100"));
        QCOMPARE(s->walletForm().code(), QStringLiteral("LUMORA-TRY-100"));
        QVERIFY(press(w.item("redeemButton")));
        QTRY_COMPARE(s->page(), Session::Page::Home);
        QCOMPARE(s->notice(), QStringLiteral("兑换成功，100 积分已到账。"));

        s->setPage(Session::Page::History);
        QTRY_VERIFY(w.item("record1"));
        QCOMPARE(text(w.in("record0", "title")), QStringLiteral("兑换码  "));
        QCOMPARE(text(w.in("record0", "change")), QStringLiteral("+100"));
        QCOMPARE(text(w.in("record1", "title")), QStringLiteral("充值  "));
        QVERIFY(w.in("record0", "divider")->isVisible());
        QVERIFY(!w.in("record1", "divider")->isVisible());
        QVERIFY(!w.item("record2"));
    }

    // A code pasted with line breaks inside it reaches the relay as the one line the field
    // shows; breaks at its ends go too.
    void pastedCode_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("inner line feed") << QStringLiteral("LUMORA-\nTRY-100");
        QTest::newRow("inner CR LF") << QStringLiteral("LUMORA-TRY-\r\n100");
        QTest::newRow("inner CR") << QStringLiteral("LUMORA\r-TRY-100");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("LUMORA-\u2028TRY-\u2029100");
        QTest::newRow("breaks everywhere") << QStringLiteral("\nLUMORA-\n\nTRY-100\n");
    }
    void pastedCode()
    {
        QFETCH(QString, pasted);
        const std::unique_ptr<Session> s = signIn("demo", "demo1234");
        QVERIFY(s);
        Shown w;
        QVERIFY(w.show(*s));
        w.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w.window));
        s->setPage(Session::Page::Wallet);
        QTRY_VERIFY(w.item("codeField"));
        QQuickItem *field = w.item("codeField");
        QVERIFY(click(w.window, field));
        QTRY_VERIFY(field->hasActiveFocus());
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(w.window, Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(text(field), QStringLiteral("LUMORA-TRY-100"));
        QCOMPARE(s->walletForm().code(), QStringLiteral("LUMORA-TRY-100"));

        QVERIFY(click(w.window, w.item("redeemButton")));
        QTRY_VERIFY(relay->count("/redeem") == 1 && !s->busy());
        QCOMPARE(firstBody("/redeem"), (QJsonObject{{"code", "LUMORA-TRY-100"}}));
        QCOMPARE(s->notice(), QStringLiteral("兑换成功，100 积分已到账。"));
    }

    // Sign-in fields too: a name and a password pasted with a break sign in as typed without it.
    void pastedSignIn()
    {
        Session s(relay->base());
        Shown w;
        QVERIFY(w.show(s));
        w.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w.window));
        const QList<std::pair<QString, QString>> fields{{"nameField", "de\nmo\n"},
                                                        {"passwordField", "demo\r\n1234"}};
        for (const auto &[name, pasted] : fields) {
            QQuickItem *field = w.item(name);
            QVERIFY(click(w.window, field));
            QTRY_VERIFY(field->hasActiveFocus());
            QGuiApplication::clipboard()->setText(pasted);
            QTest::keyClick(w.window, Qt::Key_V, Qt::ControlModifier);
        }
        const SignInCardModel *card = w.window->findChild<SignInCardModel *>();
        QVERIFY(card);
        QTRY_COMPARE(card->password(), QStringLiteral("demo1234"));
        QCOMPARE(card->name(), QStringLiteral("demo"));
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_VERIFY(s.isSigned());
        QCOMPARE(firstBody("/login"), (QJsonObject{{"name", "demo"}, {"password", "demo1234"}}));
    }

    // Nothing to list: the empty state, whose button goes to the workspace without a refresh.
    void emptyHistory()
    {
        std::unique_ptr<Session> s;
        Shown w;
        QVERIFY(open(s, w, "empty", "empty1234", Session::Page::History));
        QTRY_VERIFY(w.visible("emptyState"));
        QVERIFY(!w.visible("records"));
        const int before = relay->count("/me");
        QQuickItem *go = w.item("toWorkspace");
        QCOMPARE(text(go), QStringLiteral("前往工作台"));
        QVERIFY(click(w.window, go));
        QTRY_COMPARE(s->page(), Session::Page::Home);
        QVERIFY(!s->busy());
        QCOMPARE(relay->count("/me"), before);
    }

    // The page shows every entry it gets, though its header speaks of 100, and keeps its rows
    // and its scroll position when the record is refreshed.
    void longHistory()
    {
        QJsonArray entries;
        for (int i = 0; i < 150; ++i)
            entries.append(QJsonObject{{"kind", QStringLiteral("模型调用")},
                                       {"model", QStringLiteral("luna-mini")},
                                       {"ts", 1767625440 - i * 60},
                                       {"delta", -i}});
        relay->patchAccount("demo", {{"history", entries}});
        std::unique_ptr<Session> s;
        Shown w;
        QVERIFY(open(s, w, "demo", "demo1234", Session::Page::History));
        QTRY_VERIFY(w.item("records"));
        QQuickItem *list = w.item("records");
        QCOMPARE(list->property("count").toInt(), 150);
        QVERIFY(!w.item("record149")); // built only as it scrolls into view
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(w.item("record149"));
        QCOMPARE(text(w.in("record149", "change")), QStringLiteral("-0.0149"));
        QVERIFY(!w.in("record149", "divider")->isVisible());
        QVERIFY(w.in("record148", "divider")->isVisible());

        const qreal at = list->property("contentY").toReal();
        QQuickItem *last = w.item("record149");
        s->runRefresh();
        QTRY_VERIFY(!s->busy());
        QCOMPARE(w.item("record149"), last);
        QCOMPARE(list->property("contentY").toReal(), at);
    }

    // The custom tile follows the keyboard: the price and the button as the number is typed, and
    // no price for a product beyond 64 bits.
    void customTyping()
    {
        std::unique_ptr<Session> s;
        Shown w;
        QVERIFY(open(s, w, "demo", "demo1234", Session::Page::Wallet));
        QTRY_VERIFY(w.item("customField"));
        QQuickItem *field = w.item("customField");
        QQuickItem *price = w.item("customPrice");
        QQuickItem *buy = w.item("customBuy");
        QCOMPARE(text(w.item("customNote")),
                 QStringLiteral("按需输入积分数量 · 有效期 30 天 · ¥0.10 / 积分"));
        QCOMPARE(field->property("placeholderText").toString(),
                 QStringLiteral("输入 100–100,000 的整数"));
        QCOMPARE(text(price), QStringLiteral("—"));
        QVERIFY(!buy->isEnabled());

        retype(w.window, field, QStringLiteral(" 500 "));
        QCOMPARE(s->walletForm().customPoints(), QStringLiteral(" 500 "));
        QTRY_COMPARE(text(price), QStringLiteral("¥50.00"));
        QCOMPARE(price->property("color").value<QColor>(), QColor(Qt::black));
        QVERIFY(buy->isEnabled());

        retype(w.window, field, QStringLiteral("99"));
        QTRY_COMPARE(text(price), QStringLiteral("—"));
        QVERIFY(price->property("color").value<QColor>() != QColor(Qt::black));
        QVERIFY(!buy->isEnabled());

        relay->patchAccount("demo",
                            {{"custom", QJsonObject{{"min", 1},
                                                    {"max", std::numeric_limits<qint64>::max()},
                                                    {"rateCents", 10},
                                                    {"days", 30}}}});
        s->runRefresh();
        QTRY_COMPARE(field->property("placeholderText").toString(),
                     QStringLiteral("输入 1–9,223,372,036,854,775,807 的整数"));
        retype(w.window, field, QStringLiteral("922337203685477580"));
        QTRY_COMPARE(text(price), QStringLiteral("¥92,233,720,368,547,758.00"));
        QVERIFY(buy->isEnabled());
        retype(w.window, field, QStringLiteral("922337203685477581"));
        QTRY_COMPARE(text(price), QStringLiteral("—"));
        QVERIFY(!buy->isEnabled());
        QVERIFY(press(buy));
        QVERIFY(!s->busy());
        QVERIFY(!s->payment().paying());
        QCOMPARE(relay->count("/billing/checkout"), 0);
    }

    // No plans on sale: the closed sentence only, even while a checkout is still watched (then
    // only the title row's spinner tells of it).
    void closedRecharge()
    {
        std::unique_ptr<Session> s;
        Shown w;
        QVERIFY(open(s, w, "demo", "demo1234", Session::Page::Wallet));
        QTRY_VERIFY(w.item("plan0"));
        QVERIFY(!w.visible("closedText"));
        QVERIFY(press(w.in("plan0", "buy")));
        QTRY_VERIFY(s->payment().paying());
        QTRY_VERIFY(w.visible("waitingStrip"));

        relay->patchAccount("demo", {{"plans", QJsonArray()}});
        s->runRefresh();
        QTRY_VERIFY(w.visible("closedText"));
        QCOMPARE(text(w.item("closedText")),
                 QStringLiteral("在线充值暂未开放，请使用下方积分兑换码兑换额度。"));
        QVERIFY(s->payment().paying());
        QVERIFY(!w.visible("plans"));
        QVERIFY(!w.visible("customTile"));
        QVERIFY(!w.visible("waitingStrip"));
        QVERIFY(w.visible("waitingBadge"));

        s->payment().cancelPayment();
        QTRY_VERIFY(!w.visible("waitingBadge"));
    }

    // The rate table starts collapsed, opens onto one row per model with dividers between them and
    // the model's identifier as hover help, and closes again.
    void rateTable()
    {
        std::unique_ptr<Session> s;
        Shown w;
        QVERIFY(open(s, w, "demo", "demo1234", Session::Page::Wallet));
        QTRY_VERIFY(w.item("rateToggle"));
        QVERIFY(w.visible("rateTable"));
        QCOMPARE(text(w.item("rateToggle")), QStringLiteral("查看模型计费详情 · 每百万 Token"));
        QVERIFY(!w.visible("rateDetails"));

        QVERIFY(press(w.item("rateToggle")));
        QTRY_VERIFY(w.visible("rateDetails"));
        QVERIFY(w.item("rateRow2"));
        QVERIFY(!w.item("rateRow3"));
        QCOMPARE(text(w.in("rateRow0", "modelName")), QStringLiteral("GPT-6.3 Astra"));
        QCOMPARE(described(w.in("rateRow0", "modelName")), QStringLiteral("gpt-6.3-astra"));
        QVERIFY(w.in("rateRow0", "rateDivider")->isVisible());
        QVERIFY(w.in("rateRow1", "rateDivider")->isVisible());
        QVERIFY(!w.in("rateRow2", "rateDivider")->isVisible());
        QCOMPARE(
            text(w.item("footnote")),
            QStringLiteral("积分价 = 每百万 Token 消耗积分，并按 ¥0.10/积分 折算人民币；官方原价 = "
                           "上游公开价（美元）× 汇率 7.200000。"));

        QVERIFY(press(w.item("rateToggle")));
        QTRY_VERIFY(!w.visible("rateDetails"));

        // An account without a period total has no models: no table, the divider stays.
        relay->patchAccount("demo", {{"total", 0}});
        s->runRefresh();
        QTRY_VERIFY(!w.visible("rateTable"));
        QVERIFY(w.visible("notesDivider"));
    }

    // Pictures of the pages' states, for a person to look at.
    void gallery()
    {
        const QString folder = qEnvironmentVariable("LUMORA_GALLERY");
        QVERIFY2(!folder.isEmpty(), "LUMORA_GALLERY names the folder for the pictures");
        QVERIFY(QDir().mkpath(folder));
        auto shoot = [&](QQuickWindow *window, const char *name) {
            QTest::qWait(700); // the page's rise and the spinner settle
            const QImage image = window->grabWindow();
            return !image.isNull() &&
                   image.save(QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
        };

        {
            std::unique_ptr<Session> s;
            Shown w;
            QVERIFY(open(s, w, "empty", "empty1234", Session::Page::History));
            QTRY_VERIFY(w.visible("emptyState"));
            QVERIFY(shoot(w.window, "history-empty"));
        }
        std::unique_ptr<Session> s;
        Shown w;
        QVERIFY(open(s, w, "demo", "demo1234", Session::Page::History));
        QTRY_VERIFY(w.item("record4"));
        QVERIFY(shoot(w.window, "history-records"));

        s->setPage(Session::Page::Wallet);
        QTRY_VERIFY(w.item("customField"));
        s->walletForm().setCustomPoints(QStringLiteral("500"));
        QVERIFY(shoot(w.window, "wallet-plans"));

        QVERIFY(press(w.item("rateToggle")));
        QTRY_VERIFY(w.visible("rateDetails"));
        QQuickItem *page = w.item("page")->property("item").value<QQuickItem *>();
        QVERIFY(page);
        QVERIFY(settle(w.window)); // the opened table has been laid out
        page->setProperty("contentY", page->property("contentHeight").toReal() - page->height());
        QVERIFY(shoot(w.window, "wallet-rates"));
        page->setProperty("contentY", 0);

        QVERIFY(press(w.in("plan1", "buy")));
        QTRY_VERIFY(w.visible("waitingStrip"));
        QVERIFY(shoot(w.window, "wallet-paying"));
        s->payment().cancelPayment();

        relay->patchAccount("demo", {{"plans", QJsonArray()}});
        s->runRefresh();
        QTRY_VERIFY(w.visible("closedText"));
        QVERIFY(shoot(w.window, "wallet-closed"));
    }
};

QTEST_MAIN(TestWallet)
#include "test_wallet.moc"
