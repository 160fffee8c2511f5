// The number formats of the pages and the tray, and the typed-number reader.
#include "session/Formats.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// `value` rounded to `digits` fraction digits as a double. A value that rounds to zero loses its
// sign, so that -0.001 is written as 0.00 and not as -0.00.
double rounded(double value, int digits)
{
    const double result = QString::number(value, 'f', digits).toDouble();
    return result == 0 ? 0.0 : result;
}

// The four-decimal amount of the number of sign `negative`, whole part `whole` (integral, not
// negative) and `fraction` ten-thousandths (0 to 9999): the whole part grouped, then the decimal
// point and the fraction's digits without trailing zeros. A number that is all zeros has no sign.
QString fourPlaces(bool negative, double whole, int fraction)
{
    const QLocale locale;
    QString text = locale.toString(whole, 'f', 0);
    if (fraction != 0) {
        int width = 4;
        for (; fraction % 10 == 0; fraction /= 10)
            --width;
        int digits = 1;
        for (int rest = fraction / 10; rest != 0; rest /= 10)
            ++digits;
        QLocale bare = locale;
        bare.setNumberOptions(QLocale::OmitGroupSeparator);
        text += locale.decimalPoint() + locale.zeroDigit().repeated(width - digits) +
                bare.toString(fraction);
    }
    if (negative && (whole != 0 || fraction != 0)) text.prepend(locale.negativeSign());
    return text;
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
    return QLocale().toString(rounded(value, 2), 'f', 2);
}

QString fourDecimal(double value)
{
    if (!std::isfinite(value)) return QLocale().toString(value);
    // The magnitude rounded to four places, split at its point.
    const QString fixed = QString::number(std::fabs(value), 'f', 4);
    const qsizetype point = fixed.size() - 5;
    return fourPlaces(value < 0, fixed.left(point).toDouble(), fixed.mid(point + 1).toInt());
}

QString amount(qint64 units)
{
    // The magnitude in unsigned arithmetic, where the most negative balance has one too.
    const quint64 size = units < 0 ? quint64(0) - quint64(units) : quint64(units);
    // The whole credits stay below 2^53, so the double holds them exactly.
    const quint64 whole = size / 10000;
    return fourPlaces(units < 0, double(whole), int(size % 10000));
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

QString truncatedPercent(qint64 credit, qint64 total)
{
    // The share of the session's ratio (credit over at least 1, capped at 1), in integers.
    const qint64 whole = total < 1 ? 1 : total;
    const qint64 percent =
        credit >= whole ? 100 : qint64(static_cast<__int128>(credit) * 100 / whole);
    return plain(percent) + u'%';
}

QString roundedPercent(double ratio)
{
    // std::round rounds halves away from zero. A small negative ratio rounds to -0, written 0.
    double whole = std::round(ratio * 100);
    if (whole == 0) whole = 0;
    return QString::number(whole, 'f', 0) + u'%';
}

std::optional<qint64> typedNumber(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!form.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

} // namespace Formats
