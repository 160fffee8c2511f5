#include "Moment.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

QString moment(qint64 seconds)
{
    const QLocale locale;
    // Qt has no medium date style: take the long one without its day of the week and with the
    // month name abbreviated.
    static const QRegularExpression weekday(QStringLiteral("[,，]?\\s*dddd[,，]?\\s*"));
    QString date = locale.dateFormat(QLocale::LongFormat);
    date.replace(weekday, QStringLiteral(" "));
    date = date.trimmed().replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    return locale.toString(QDateTime::fromSecsSinceEpoch(seconds), date + u' ' + time);
}
