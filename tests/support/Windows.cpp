// The program's windows through the X tools of the test desktop.
#include "tests/support/Windows.h"

#include "tests/support/Processes.h"

#include <QRegularExpression>

QStringList shownWindows()
{
    QStringList found;
    for (const QString &line :
         outputOf(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
             .split(u'\n')) {
        if (!line.contains(QStringLiteral("\"Lumora\": (\"lumora\" \"lumora\")"))) continue;
        const QString id = line.trimmed().section(u' ', 0, 0);
        if (!outputOf(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id})
                 .contains(QStringLiteral("IsViewable")))
            continue;
        static const QRegularExpression size(QStringLiteral(" (\\d+x\\d+)\\+"));
        found += id + u' ' + size.match(line).captured(1);
    }
    return found;
}

void closeByControl(const QString &window)
{
    const QString id = window.section(u' ', 0, 0);
    outputOf(QStringLiteral("xdotool"),
             {QStringLiteral("mousemove"), QStringLiteral("--window"), id, QStringLiteral("20"),
              QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("1")});
}
