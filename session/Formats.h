// The number formats of the pages and the tray, one function each, and the reader of a number
// typed into a field. The pages' view models and the tray call these; QML reaches them through
// the view models or the `Formats` singleton. All but `plain`, `sixFixed` and the two
// percentages follow the user's locale (QLocale's default).
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace Formats {

// 1000 gives "1,000".
QString grouped(qint64 value);
// Digits only, a minus sign when negative: 1000 gives "1000".
QString plain(qint64 value);
// Exactly two fraction digits, grouped: 1234.5 gives "1,234.50".
QString twoDecimal(double value);
// At most four fraction digits, trailing zeros dropped, grouped: 0.123456 gives "0.1235".
QString fourDecimal(double value);
// A credit balance, which the relay sends in ten-thousandths of a credit, as the four-decimal
// amount of credits: 12345 gives "1.2345", 10000 gives "1". Worked out in integers, so that no
// unit is lost even where a double could not hold it.
QString amount(qint64 units);
// The C "%lf" form: six fraction digits, no grouping, always a point: 7.2 gives "7.200000".
QString sixFixed(double value);
// "¥" and the two-decimal amount of fen / 100, worked out in integers so that no fen is lost:
// 990 gives "¥9.90".
QString yuan(qint64 fen);

// The home page's percentage: the share of `credit` in `total` (at least 1), at most 100, in
// whole percent truncated toward zero, plain digits and "%": 0.999 gives "99%", -0.05 "-5%".
// Taken in integers, so that 0.29 reads 29 % and not the 28.999… of a floating-point product.
QString truncatedPercent(qint64 credit, qint64 total);
// The tray's and the menu panel's percentage: `ratio` × 100 rounded to a whole number, halves
// away from zero, plain digits and "%": 0.005 gives "1%", -0.005 "-1%".
QString roundedPercent(double ratio);

// The whole number typed into a field: trimmed of white space and line breaks, then an optional
// sign and ASCII digits only, within 64 bits; none when the text is anything else.
std::optional<qint64> typedNumber(const QString &text);

} // namespace Formats
