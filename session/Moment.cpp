#include "session/Moment.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace {

// The locale's short time without seconds (or fractions of them): the C locale's short time
// is "HH:mm:ss", and the pages show hours and minutes in every locale. A seconds field goes with
// the separator before it; quoted text is left as it is.
QString hoursAndMinutes(const QString &format)
{
    struct Piece
    {
        QString text;
        bool field; // a run of one pattern letter, as opposed to a separator or quoted text
    };
    QList<Piece> pieces;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype j = i + 1;
        if (c == u'\'') {
            while (j < format.size() && format.at(j) != u'\'')
                ++j;
            j = std::min(j + 1, format.size());
            pieces.append({format.mid(i, j - i), false});
        } else if (c.isLetter()) {
            while (j < format.size() && format.at(j) == c)
                ++j;
            pieces.append({format.mid(i, j - i), true});
        } else {
            while (j < format.size() && !format.at(j).isLetter() && format.at(j) != u'\'')
                ++j;
            pieces.append({format.mid(i, j - i), false});
        }
        i = j;
    }
    auto seconds = [](const Piece &p) {
        return p.field && (p.text.front() == u's' || p.text.front() == u'z');
    };
    auto separator = [](const Piece &p) { return !p.field && !p.text.startsWith(u'\''); };
    for (qsizetype i = 0; i < pieces.size();) {
        if (!seconds(pieces.at(i))) {
            ++i;
            continue;
        }
        pieces.removeAt(i);
        if (i > 0 && separator(pieces.at(i - 1))) {
            pieces.removeAt(--i);
        } else if (i < pieces.size() && separator(pieces.at(i))) {
            pieces.removeAt(i);
        }
    }
    QString result;
    for (const Piece &p : std::as_const(pieces))
        result += p.text;
    return result.trimmed();
}

} // namespace

QString moment(qint64 seconds)
{
    const QLocale locale;
    // Qt has no medium date style: take the long one without its day of the week and with the
    // month name abbreviated.
    static const QRegularExpression weekday(QStringLiteral("[,，]?\\s*dddd[,，]?\\s*"));
    QString date = locale.dateFormat(QLocale::LongFormat);
    date.replace(weekday, QStringLiteral(" "));
    date = date.trimmed().replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QString time = hoursAndMinutes(locale.timeFormat(QLocale::ShortFormat));
    return locale.toString(QDateTime::fromSecsSinceEpoch(seconds), date + u' ' + time);
}
