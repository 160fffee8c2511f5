// The ledger as a person meets it, in the real main window and tray panel against the
// development relay: the history page's bars name their day and its total, the totals by model
// carry the models' display names, the tray panel says what today cost, and "导出 CSV" writes
// the ledger to the file chosen in the desktop's save dialog (the real xdg-desktop-portal with a
// FileChooser backend of this test's own) or, where no portal serves one, in our own dialog;
// the file is read back with Python's csv module.
#include "session/Formats.h"
#include "session/Session.h"
#include "tests/support/DesktopPortal.h"
#include "tests/support/Drive.h"
#include "tests/support/FileChooser.h"
#include "tests/support/Files.h"
#include "tests/support/Relay.h"
#include "tests/support/Scene.h"
#include "ui/Shell.h"
#include "ui/Texts.h"
#include "ui/history/Export.h"
#include "ui/history/UsageChartModel.h"

#include <QAccessible>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

class TestLedgerView : public QObject, public Scene
{
    Q_OBJECT

private:
    QTemporaryDir scratch{QDir::currentPath() + QStringLiteral("/scratch-XXXXXX")};
    QString at(const QString &relative) const { return scratch.filePath(relative); }
    Relay relay;
    QQmlEngine engine;
    FileChooser backend;
    DesktopPortal portal;
    std::unique_ptr<Session> session;
    std::unique_ptr<QQuickWindow> window;
    QQuickWindow *view() const override { return window.get(); }
    int folders = 0;
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    QString accessible(const QString &name)
    {
        QAccessible::setActive(true);
        QQuickItem *item = find(name);
        QAccessibleInterface *face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return face ? face->text(QAccessible::Name) : QStringLiteral("<no %1>").arg(name);
    }

    // Today at 00:30 and 23:30 local time, and two days back, as the relay lists them.
    QJsonArray scripted() const
    {
        const QDate today = QDate::currentDate();
        const qint64 early = QDateTime(today, QTime(0, 30)).toSecsSinceEpoch();
        const qint64 twoBack = QDateTime(today.addDays(-2), QTime(12, 0)).toSecsSinceEpoch();
        auto entry = [](const QString &kind, const QString &model, qint64 ts, qint64 delta) {
            return QJsonObject{{"kind", kind}, {"model", model}, {"ts", ts}, {"delta", delta}};
        };
        // Newest first; a time later today than now is no matter to the sums.
        return {entry("模型调用", "gpt-6.3-astra", std::min(now, early + 60), -2500),
                entry("模型调用", "luna-mini", early, -1),
                entry("兑换码, \"促销\"", "", twoBack + 60, 1000000),
                entry("模型调用", "gpt-6.2-sol", twoBack, -12345)};
    }

    // The main window signed in as demo with the scripted history, on the history page.
    void openHistory()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(at(QStringLiteral("data%1").arg(++folders))));
        relay.reset();
        relay.patchAccount(QStringLiteral("demo"), {{"history", scripted()}});
        session = std::make_unique<Session>(relay.base());
        openMain(engine, *session, window, false);
        QVERIFY(signInAs(*session, QStringLiteral("demo"), QStringLiteral("demo1234")));
        session->setPage(Session::Page::History);
        QTRY_VERIFY(shown(find("usageChart")));
    }

    // The ledger of the session as the rows the CSV should have, times left out.
    QJsonArray expectedRows() const
    {
        QJsonArray rows;
        rows.append(QJsonArray{"时间", "类型", "模型", "模型名称", "积分变动"});
        const QHash<QString, QString> names{{"gpt-6.3-astra", "GPT-6.3 Astra"},
                                            {"gpt-6.2-sol", "GPT-6.2 Sol"},
                                            {"luna-mini", "Luna Mini"}};
        for (const API::Entry &e : session->ledger().entries())
            rows.append(QJsonArray{"", e.kind, e.model, names.value(e.model), ""});
        return rows;
    }
    void compareCsv(const QString &file)
    {
        QJsonArray rows = csvRows(file);
        const QJsonArray expected = expectedRows();
        QCOMPARE(rows.size(), expected.size());
        QCOMPARE(rows.size(), qsizetype(5));
        const QStringList deltas{"-1.2345", "100.0000", "-0.0001", "-0.2500"};
        for (qsizetype i = 1; i < rows.size(); ++i) {
            QJsonArray row = rows[i].toArray();
            const API::Entry &e = session->ledger().entries()[size_t(i - 1)];
            QCOMPARE(QDateTime::fromString(row[0].toString(), Qt::ISODate).toSecsSinceEpoch(),
                     e.ts);
            QCOMPARE(row[4].toString(), deltas[i - 1]);
            row[0] = "";
            row[4] = "";
            QCOMPARE(row, expected[i].toArray());
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        Shell::applyLook();
        Shell::prepare(&engine);
        portal.serve(&backend, QStringLiteral("lumoraledger"), FileChooser::interface,
                     at("portals"));
    }

    void cleanupTestCase()
    {
        portal.stop();
        portal.withdraw();
    }

    void cleanup()
    {
        window.reset();
        session.reset();
    }

    // Each day's bar says its date and total; the totals by model name the models as the
    // account's models do; empty days are empty.
    void chart()
    {
        openHistory();
        const QDate today = QDate::currentDate();
        const auto day = [](const QDate &d) { return UsageChartModel::dayName(d); };
        QCOMPARE(accessible("bar29"), day(today) + Texts::Ui::spentPrefix + Formats::amount(2501) +
                                          Texts::Ui::creditsSuffix);
        QCOMPARE(accessible("bar27"), day(today.addDays(-2)) + Texts::Ui::spentPrefix +
                                          Formats::amount(12345) + Texts::Ui::creditsSuffix +
                                          Texts::Ui::gainedPrefix + Formats::amount(1000000) +
                                          Texts::Ui::creditsSuffix);
        QCOMPARE(accessible("bar28"), day(today.addDays(-1)) + " · 已用 0 积分");
        QVERIFY(shown(find("bar29")->findChild<QQuickItem *>("column")));
        QVERIFY(!shown(find("bar28")->findChild<QQuickItem *>("column")));
        QVERIFY(!shown(find("bar28")->findChild<QQuickItem *>("gain")));
        QVERIFY(shown(find("bar27")->findChild<QQuickItem *>("gain")));
        QVERIFY(!shown(find("chartEmpty")));

        QCOMPARE(text("modelName0"), QStringLiteral("GPT-6.2 Sol"));
        QCOMPARE(text("modelMonth0"), Formats::amount(12345));
        QCOMPARE(text("modelName1"), QStringLiteral("GPT-6.3 Astra"));
        QCOMPARE(text("modelName2"), QStringLiteral("Luna Mini"));
        QCOMPARE(text("weekTotal"), Formats::amount(12345 + 2500 + 1));
        QCOMPARE(text("monthTotal"), Formats::amount(12345 + 2500 + 1));

        // A new record on the relay reaches the bars with the next account record.
        QJsonArray list = scripted();
        list.prepend(QJsonObject{
            {"kind", "模型调用"}, {"model", "luna-mini"}, {"ts", now}, {"delta", -10000}});
        relay.patchAccount(QStringLiteral("demo"), {{"history", list}});
        session->runRefresh();
        QTRY_COMPARE(accessible("bar29"), day(today) + Texts::Ui::spentPrefix +
                                              Formats::amount(12501) + Texts::Ui::creditsSuffix);
    }

    // "按模型" shows at most four rows; more models than that, or records without a model, end in
    // one row "其他" (an empty id), and the rows always add up to what all models spent.
    void byModelRows_data()
    {
        using Rows = std::vector<Usage::Model>;
        QTest::addColumn<Rows>("totals");
        QTest::addColumn<Rows>("rows");
        const Usage::Model a{"a", 50, 500}, b{"b", 40, 400}, c{"c", 30, 300}, d{"d", 0, 200},
            e{"e", 10, 100}, none{"", 5, 250};
        QTest::newRow("three models") << Rows{a, b, c} << Rows{a, b, c};
        QTest::newRow("four models") << Rows{a, b, c, d} << Rows{a, b, c, d};
        QTest::newRow("three and records without a model")
            << Rows{a, b, none, c} << Rows{a, b, c, none};
        QTest::newRow("four and records without a model")
            << Rows{a, b, none, c, d} << Rows{a, b, c, Usage::Model{"", 5, 450}};
        QTest::newRow("five models")
            << Rows{a, b, c, d, e} << Rows{a, b, c, Usage::Model{"", 10, 300}};
        QTest::newRow("only records without a model") << Rows{none} << Rows{none};
        QTest::newRow("nothing spent") << Rows{} << Rows{};
    }
    void byModelRows()
    {
        using Rows = std::vector<Usage::Model>;
        QFETCH(Rows, totals);
        QFETCH(Rows, rows);
        const Rows shown = UsageChartModel::shown(totals);
        QCOMPARE(shown, rows);
        QVERIFY(shown.size() <= size_t(UsageChartModel::shownModels));
        const auto sum = [](const Rows &list, auto field) {
            qint64 total = 0;
            for (const Usage::Model &m : list)
                total += m.*field;
            return total;
        };
        QCOMPARE(sum(shown, &Usage::Model::week), sum(totals, &Usage::Model::week));
        QCOMPARE(sum(shown, &Usage::Model::month), sum(totals, &Usage::Model::month));
    }

    // The tray panel's line of today's spend.
    void panel()
    {
        openHistory();
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Lumora/MenuPanel.qml")));
        std::unique_ptr<QObject> made(component.createWithInitialProperties(
            {{"s", QVariant::fromValue<QObject *>(session.get())}}));
        QVERIFY2(made, qPrintable(component.errorString()));
        auto *line = made->findChild<QQuickItem *>("today");
        QVERIFY(line);
        QCOMPARE(line->property("text").toString(),
                 Texts::Ui::todaySpent + Formats::amount(2501) + Texts::Ui::creditsSuffix);
    }

    // The desktop's save dialog: what reaches it, and the file its answer names.
    void desktopDialog_data()
    {
        QTest::addColumn<bool>("chosen"); // false: the user cancels
        QTest::newRow("a file chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void desktopDialog()
    {
        QFETCH(bool, chosen);
        if (!portal.running()) portal.start(at("portals"));
        const QString file = at(QStringLiteral("exports/用量, \"%1\".csv").arg(folders + 1));
        QVERIFY(QDir().mkpath(at("exports")));
        backend.asked.clear();
        backend.answer = chosen ? file : QString();
        openHistory();
        auto *exporter = find<Export>("export");
        QVERIFY(exporter);
        QSignalSpy results(exporter, &Export::resultChanged);

        click("exportButton");
        QTRY_COMPARE(backend.asked.size(), 1);
        QCOMPARE(backend.asked.constFirst().method, QStringLiteral("SaveFile"));
        const QVariantMap asked = backend.asked.constFirst().options;
        QCOMPARE(asked.value("accept_label").toString(), Texts::Ui::exportAccept);
        QCOMPARE(asked.value("current_name").toString(), Export::fileName());
        QCOMPARE(asked.value("modal").toBool(), true);
        if (!chosen) {
            QTest::qWait(200);
            QVERIFY(!QFileInfo::exists(file));
            QCOMPARE(results.size(), 0);
            QCOMPARE(find<QObject>("exportDialog"), nullptr);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
        QVERIFY2(!exporter->failed(), qPrintable(exporter->result()));
        QCOMPARE(text("exportResult"), "已导出 4 条记录到 " + file);
        compareCsv(file);
    }

    // Our own dialog where no portal serves one: it proposes a file in the home folder and
    // writes where its field says.
    void ownDialog()
    {
        openHistory();
        auto *exporter = find<Export>("export");
        QVERIFY(exporter);
        exporter->setPortal(QStringLiteral("org.lumora.test.NoPortal"));
        backend.asked.clear();

        click("exportButton");
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = find<QObject>("exportDialog")));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(backend.asked.size(), 0);
        QCOMPARE(text("exportPath"), QDir::homePath() + u'/' + Export::fileName());

        const QString gallery = qEnvironmentVariable("LUMORA_GALLERY");
        if (!gallery.isEmpty()) {
            QVERIFY(QDir().mkpath(gallery));
            QVERIFY(QQuickTest::qWaitForPolish(window.get()));
            QVERIFY(window->grabWindow().save(gallery + QStringLiteral("/export-dialog.png")));
        }

        const QString file = at("own/ledger.csv");
        QVERIFY(QDir().mkpath(at("own")));
        find("exportPath")->setProperty("text", file);
        QSignalSpy results(exporter, &Export::resultChanged);
        click("exportAccept");
        QTRY_COMPARE(results.size(), 1);
        QVERIFY2(!exporter->failed(), qPrintable(exporter->result()));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        compareCsv(file);
    }
};

QTEST_MAIN(TestLedgerView)
#include "test_ledger_view.moc"
