// The number formats of the pages and the tray, and the reader of a typed number, as tables: each
// named format in the locales that tell its rules apart, the credit amount and the fen of yuan to
// the ends of the 64-bit range, the home page's truncated and the tray's rounded percentage, and
// what counts as a typed whole number.
#include "session/Formats.h"

#include <QLocale>
#include <QtTest>

#include <limits>
#include <optional>

class TestFormats : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The named formats of the pages

    void formats_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        const QString us = QStringLiteral("en_US");
        const QString de = QStringLiteral("de_DE");
        QTest::newRow("grouped 1000") << us << "grouped" << 1000.0 << "1,000";
        QTest::newRow("grouped 0") << us << "grouped" << 0.0 << "0";
        QTest::newRow("grouped negative") << us << "grouped" << -1234567.0 << "-1,234,567";
        QTest::newRow("grouped de") << de << "grouped" << 1000000.0 << "1.000.000";
        QTest::newRow("plain 30") << us << "plain" << 30.0 << "30";
        QTest::newRow("plain 1000") << us << "plain" << 1000.0 << "1000";
        QTest::newRow("plain negative") << us << "plain" << -1000.0 << "-1000";
        QTest::newRow("plain de") << de << "plain" << 1000.0 << "1000";
        QTest::newRow("two 12.5") << us << "two" << 12.5 << "12.50";
        QTest::newRow("two 1234.5") << us << "two" << 1234.5 << "1,234.50";
        QTest::newRow("two rounds") << us << "two" << 2.345678 << "2.35";
        QTest::newRow("two 0") << us << "two" << 0.0 << "0.00";
        QTest::newRow("two tiny negative") << us << "two" << -0.001 << "0.00";
        QTest::newRow("two de") << de << "two" << 1234.5 << "1.234,50";
        QTest::newRow("four 2") << us << "four" << 2.0 << "2";
        QTest::newRow("four 1.5") << us << "four" << 1.5 << "1.5";
        QTest::newRow("four 0.123456") << us << "four" << 0.123456 << "0.1235";
        QTest::newRow("four grouped") << us << "four" << 12345.6789 << "12,345.6789";
        QTest::newRow("four rounds up") << us << "four" << 0.99999 << "1";
        QTest::newRow("four tiny negative") << us << "four" << -0.00001 << "0";
        QTest::newRow("four negative") << us << "four" << -0.25 << "-0.25";
        QTest::newRow("four de") << de << "four" << 1234.5 << "1.234,5";
        QTest::newRow("four large") << us << "four" << 123456789012.5 << "123,456,789,012.5";
        QTest::newRow("six 7.2") << us << "six" << 7.2 << "7.200000";
        QTest::newRow("six 7.1") << us << "six" << 7.1 << "7.100000";
        QTest::newRow("six de keeps the point") << de << "six" << 7.2 << "7.200000";
        QTest::newRow("six no grouping") << us << "six" << 12345.5 << "12345.500000";
        QTest::newRow("yuan 990") << us << "yuan" << 990.0 << "¥9.90";
        QTest::newRow("yuan 9900") << us << "yuan" << 9900.0 << "¥99.00";
        QTest::newRow("yuan 10") << us << "yuan" << 10.0 << "¥0.10";
        QTest::newRow("yuan 1") << us << "yuan" << 1.0 << "¥0.01";
        QTest::newRow("yuan 0") << us << "yuan" << 0.0 << "¥0.00";
        QTest::newRow("yuan grouped") << us << "yuan" << 123456789.0 << "¥1,234,567.89";
        QTest::newRow("yuan negative") << us << "yuan" << -50.0 << "¥-0.50";
        QTest::newRow("yuan de") << de << "yuan" << 123456.0 << "¥1.234,56";
    }

    void formats()
    {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        const auto whole = qint64(value);
        QString got;
        if (format == QLatin1String("grouped")) got = Formats::grouped(whole);
        if (format == QLatin1String("plain")) got = Formats::plain(whole);
        if (format == QLatin1String("two")) got = Formats::twoDecimal(value);
        if (format == QLatin1String("four")) got = Formats::fourDecimal(value);
        if (format == QLatin1String("six")) got = Formats::sixFixed(value);
        if (format == QLatin1String("yuan")) got = Formats::yuan(whole);
        QCOMPARE(got, expected);
    }

    // Whole fen, exactly, to the ends of the 64-bit range, where a double would have lost them.
    void yuanExtremes()
    {
        QCOMPARE(Formats::yuan(std::numeric_limits<qint64>::max()),
                 QStringLiteral("¥92,233,720,368,547,758.07"));
        QCOMPARE(Formats::yuan(std::numeric_limits<qint64>::min()),
                 QStringLiteral("¥-92,233,720,368,547,758.08"));
    }

    // Credit balances come in ten-thousandths of a credit.
    void amount_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("shown");
        const QString us = QStringLiteral("en_US");
        QTest::newRow("four digits") << us << qint64(12345) << "1.2345";
        QTest::newRow("whole") << us << qint64(10000) << "1";
        QTest::newRow("trailing zeros") << us << qint64(2500) << "0.25";
        QTest::newRow("grouped") << us << qint64(123456789) << "12,345.6789";
        QTest::newRow("negative") << us << qint64(-5000) << "-0.5";
        QTest::newRow("zero") << us << qint64(0) << "0";
        QTest::newRow("smallest") << us << qint64(1) << "0.0001";
        QTest::newRow("smallest negative") << us << qint64(-1) << "-0.0001";
        QTest::newRow("large whole") << us << qint64(12345670000) << "1,234,567";
        QTest::newRow("de") << "de_DE" << qint64(123456789) << "12.345,6789";
        // Every unit, to the ends of the 64-bit range, where a double would have lost the last.
        QTest::newRow("largest") << us << std::numeric_limits<qint64>::max()
                                 << "922,337,203,685,477.5807";
        QTest::newRow("most negative")
            << us << std::numeric_limits<qint64>::min() << "-922,337,203,685,477.5808";
        QTest::newRow("beyond a double's units")
            << us << qint64(90071992547409931) << "9,007,199,254,740.9931";
    }

    void amount()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, value);
        QLocale::setDefault(QLocale(locale));
        QTEST(Formats::amount(value), "shown");
    }

    // The home page: the share of the credit in the total, truncated toward zero.
    void truncatedPercent_data()
    {
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.999") << qint64(9990) << qint64(10000) << "99%";
        QTest::newRow("0.37") << qint64(3700) << qint64(10000) << "37%";
        QTest::newRow("0.29 exactly") << qint64(2900) << qint64(10000) << "29%";
        QTest::newRow("negative") << qint64(-500) << qint64(10000) << "-5%";
        QTest::newRow("just below zero") << qint64(-1) << qint64(10000) << "0%";
        QTest::newRow("more than the total") << qint64(15000) << qint64(10000) << "100%";
        QTest::newRow("no total") << qint64(50000) << qint64(0) << "100%";
        QTest::newRow("nothing") << qint64(0) << qint64(0) << "0%";
        QTest::newRow("huge") << qint64(4000000000000000000) << qint64(8000000000000000000)
                              << "50%";
    }

    void truncatedPercent()
    {
        QFETCH(qint64, credit);
        QFETCH(qint64, total);
        QTEST(Formats::truncatedPercent(credit, total), "text");
    }

    // The tray and the menu panel: the ratio rounded, halves away from zero.
    void roundedPercent_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0%";
        QTest::newRow("half a percent rounds away from zero") << 0.005 << "1%";
        QTest::newRow("0.37") << 0.37 << "37%";
        QTest::newRow("0.02") << 0.02 << "2%";
        QTest::newRow("full") << 1.0 << "100%";
        QTest::newRow("negative") << -0.05 << "-5%";
        QTest::newRow("negative half") << -0.005 << "-1%";
        QTest::newRow("negative below a half") << -0.004 << "0%";
        QTest::newRow("far below zero") << -123.456 << "-12346%";
    }

    void roundedPercent()
    {
        QFETCH(double, ratio);
        QFETCH(QString, text);
        QCOMPARE(Formats::roundedPercent(ratio), text);
    }

    // A typed whole number

    void typedNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("number");
        QTest::newRow("digits") << "42" << true << qint64(42);
        QTest::newRow("plus") << "+42" << true << qint64(42);
        QTest::newRow("minus") << "-42" << true << qint64(-42);
        QTest::newRow("trimmed") << " \r\n42 " << true << qint64(42);
        QTest::newRow("largest") << "9223372036854775807" << true
                                 << std::numeric_limits<qint64>::max();
        QTest::newRow("one beyond") << "9223372036854775808" << false << qint64(0);
        QTest::newRow("sign only") << "+" << false << qint64(0);
        QTest::newRow("two signs") << "+-4" << false << qint64(0);
        QTest::newRow("full-width digits") << "４２" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("blank") << "   " << false << qint64(0);
    }

    void typedNumber()
    {
        QFETCH(QString, typed);
        QFETCH(bool, present);
        QFETCH(qint64, number);
        const std::optional<qint64> got = Formats::typedNumber(typed);
        QCOMPARE(got.has_value(), present);
        if (present) QCOMPARE(*got, number);
    }
};

QTEST_GUILESS_MAIN(TestFormats)
#include "test_formats.moc"
