#include "ui/controls/OneLine.h"

namespace {

bool lineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

} // namespace

QValidator::State OneLine::validate(QString &input, int &pos) const
{
    QString kept;
    kept.reserve(input.size());
    int removed = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (!lineBreak(input.at(i)))
            kept.append(input.at(i));
        else if (i < pos)
            ++removed;
    }
    input = kept;
    pos -= removed;
    return Acceptable;
}

QString OneLine::line(const QString &text) const
{
    QString kept = text;
    int pos = 0;
    validate(kept, pos);
    return kept;
}
