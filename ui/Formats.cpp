// Number and date-time formats of the pages.
#include "Formats.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// `value` rounded to `digits` fraction digits as a double, and the digits that rounding leaves
// once trailing zeros go (up to `digits`). A value that rounds to zero loses its sign, so that
// -0.00001 is written as 0 and not as -0.
double rounded(double value, int digits, int &kept)
{
    const QString fixed = QString::number(value, 'f', digits);
    kept = digits;
    while (kept > 0 && fixed.at(fixed.size() - 1 - (digits - kept)) == u'0')
        --kept;
    const double result = fixed.toDouble();
    return result == 0 ? 0.0 : result;
}

} // namespace

namespace Formats {

QString grouped(qint64 value)
{
    return QLocale().toString(value);
}

QString plain(qint64 value)
{
    return QString::number(value);
}

QString twoDecimal(double value)
{
    if (!std::isfinite(value)) return QLocale().toString(value);
    int kept = 0;
    return QLocale().toString(rounded(value, 2, kept), 'f', 2);
}

QString fourDecimal(double value)
{
    if (!std::isfinite(value)) return QLocale().toString(value);
    int kept = 0;
    const double near = rounded(value, 4, kept);
    return QLocale().toString(near, 'f', kept);
}

QString sixFixed(double value)
{
    return QString::asprintf("%lf", value);
}

QString yuan(qint64 fen)
{
    const QLocale locale;
    // The magnitude in unsigned arithmetic, where the most negative fen has one too.
    const quint64 size = fen < 0 ? quint64(0) - quint64(fen) : quint64(fen);
    QString cents = locale.toString(qulonglong(size % 100));
    if (size % 100 < 10) cents.prepend(locale.zeroDigit());
    QString text = locale.toString(qulonglong(size / 100)) + locale.decimalPoint() + cents;
    if (fen < 0) text.prepend(locale.negativeSign());
    return QStringLiteral("¥") + text;
}

} // namespace Formats
