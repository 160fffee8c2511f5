// The account alerts' crossing rules (Alerts) over a table of scripted sequences of account
// records, without a window, a relay or a notification server.
#include "session/Alerts.h"

#include <QJsonObject>
#include <QtTest>

namespace {

// A scripted account for the crossing table: steps "c=<credit>,t=<total>,e=<hours>|..." where
// values carry over from the step before; e is the period's end in hours from the start (none:
// no end), id the account, "later=<hours>" moves the clock on, "restart" starts over.
QList<QList<Alerts::Kind>> play(const QString &script)
{
    const qint64 start = 1'800'000'000;
    qint64 now = start;
    QJsonObject record{{"id", 7}, {"credit", 100}, {"total", 100}, {"ends", 0}};
    Alerts alerts;
    QList<QList<Alerts::Kind>> told;
    for (const QString &step : script.split(u'|')) {
        for (const QString &part : step.split(u',', Qt::SkipEmptyParts)) {
            const QString key = part.section(u'=', 0, 0).trimmed();
            const QString value = part.section(u'=', 1).trimmed();
            if (key == QLatin1String("restart"))
                alerts.forget();
            else if (key == QLatin1String("later"))
                now += qint64(value.toDouble() * 3600);
            else if (key == QLatin1String("e"))
                record.insert("ends", value == QLatin1String("none")
                                          ? 0
                                          : start + qint64(value.toDouble() * 3600));
            else if (key == QLatin1String("c"))
                record.insert("credit", value.toLongLong());
            else if (key == QLatin1String("t"))
                record.insert("total", value.toLongLong());
            else if (key == QLatin1String("id"))
                record.insert("id", value.toLongLong());
        }
        told += alerts.see(Json(record), now);
    }
    return told;
}

QString names(const QList<QList<Alerts::Kind>> &steps)
{
    static const char *const kinds[] = {"Low", "Scarce", "Empty", "Ending", "Ended"};
    QStringList out;
    for (const auto &step : steps) {
        QStringList one;
        for (Alerts::Kind k : step)
            one += QLatin1String(kinds[k]);
        out += one.isEmpty() ? QStringLiteral("-") : one.join(u'+');
    }
    return out.join(u'|');
}

} // namespace

class TestAlerts : public QObject
{
    Q_OBJECT

private slots:
    void crossings_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("told");
        QTest::newRow("a start below 20 % only arms") << "t=100,c=15|c=10|c=4"
                                                      << "-|-|Scarce";
        QTest::newRow("down to 0 and a refill: 20 % again")
            << "t=100,c=90|c=20|c=19|c=5|c=4|c=0|c=50|c=19"
            << "-|-|Low|-|Scarce|Empty|-|Low";
        QTest::newRow("a fall across several tells the most urgent") << "t=100,c=90|c=3|c=50|c=0"
                                                                     << "-|Scarce|-|Empty";
        QTest::newRow("a negative credit has reached 0") << "t=100,c=10|c=-5"
                                                         << "-|Empty";
        QTest::newRow("a total below 1 has no credit thresholds") << "t=0,c=0|c=-5|c=5|c=0"
                                                                  << "-|-|-|-";
        QTest::newRow("a first total arms") << "t=0,c=0|t=100,c=100|c=10"
                                            << "-|-|Low";
        QTest::newRow("a refill raises the total too") << "t=100,c=30|t=400,c=330|c=79"
                                                       << "-|-|Low";
        QTest::newRow("a restart only arms") << "t=100,c=30|restart,c=10|c=9|c=50|c=10"
                                             << "-|-|-|-|Low";
        QTest::newRow("another account only arms") << "t=100,c=30|id=8,c=10|c=10|c=50|c=10"
                                                   << "-|-|-|-|Low";
        QTest::newRow("the period: 3 days left, then ended") << "t=100,c=100,e=120|e=71|e=70|e=-1"
                                                             << "-|Ending|-|Ended";
        QTest::newRow("exactly 3 days left is within them") << "e=73|e=72"
                                                            << "-|Ending";
        QTest::newRow("ended at once tells ended only") << "e=120|e=-1"
                                                        << "-|Ended";
        QTest::newRow("a longer period arms again") << "e=120|e=48|e=720|e=48"
                                                    << "-|Ending|-|Ending";
        QTest::newRow("no end: no period alerts, an end given later arms")
            << "e=none|e=none|e=48|e=-1"
            << "-|-|-|Ended";
        QTest::newRow("the same record on a later wake-up: ended") << "e=2|later=3"
                                                                   << "-|Ended";
        QTest::newRow("credit and period at once") << "t=100,c=50,e=120|c=10,e=48"
                                                   << "-|Low+Ending";
    }

    void crossings()
    {
        QFETCH(QString, script);
        QFETCH(QString, told);
        QCOMPARE(names(play(script)), told);
    }
};

QTEST_GUILESS_MAIN(TestAlerts)
#include "test_alerts.moc"
