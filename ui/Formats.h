// The number formats of the pages, one function each. All but
// `plain` and `sixFixed` follow the user's locale (QLocale's default).
#pragma once

#include <QString>
#include <QtGlobal>

namespace Formats {

// 1000 gives "1,000".
QString grouped(qint64 value);
// Digits only, a minus sign when negative: 1000 gives "1000".
QString plain(qint64 value);
// Exactly two fraction digits, grouped: 1234.5 gives "1,234.50".
QString twoDecimal(double value);
// At most four fraction digits, trailing zeros dropped, grouped: 0.123456 gives "0.1235".
QString fourDecimal(double value);
// The C "%lf" form: six fraction digits, no grouping, always a point: 7.2 gives "7.200000".
QString sixFixed(double value);
// "¥" and the two-decimal amount of fen / 100, worked out in integers so that no fen is lost:
// 990 gives "¥9.90".
QString yuan(qint64 fen);

} // namespace Formats
