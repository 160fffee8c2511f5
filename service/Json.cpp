// The six accessors through which all relay JSON is read. They never fail: whatever is missing or
// of the wrong kind reads as the default.
#include "service/Json.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// [+-]digits, nothing else, within the 64-bit range.
bool wholeDecimal(const QString &text, qint64 &out)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    if (i == text.size()) return false;
    for (qsizetype j = i; j < text.size(); ++j)
        if (!isDigit(text[j])) return false;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return false;
    out = value;
    return true;
}

// [+-](digits[.digits?] | .digits)([eE][+-]digits)?, nothing else. Infinity, NaN and hexadecimal
// forms are not decimal numbers and are refused.
bool decimalFloat(const QString &text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    if (i < size && (text[i] == u'+' || text[i] == u'-')) ++i;
    qsizetype digits = 0;
    while (i < size && isDigit(text[i]))
        ++i, ++digits;
    if (i < size && text[i] == u'.') {
        ++i;
        while (i < size && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < size && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < size && (text[i] == u'+' || text[i] == u'-')) ++i;
        qsizetype exponent = 0;
        while (i < size && isDigit(text[i]))
            ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == size;
}

} // namespace

QString Json::s(const QString &key) const
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : QString();
}

qint64 Json::n(const QString &key) const
{
    const QJsonValue v = o.value(key);
    if (v.isBool()) return v.toBool() ? 1 : 0;
    if (v.isDouble()) {
        // Integers that fit are kept exact by the decoder; toInteger hands them back unchanged.
        const qint64 whole = v.toInteger(0);
        if (whole == v.toInteger(1)) return whole;
        // A fraction is truncated toward zero. A number outside the 64-bit range (or NaN) has no
        // integer value and reads as the default, as out-of-range text does.
        const double x = v.toDouble();
        if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return 0;
        return static_cast<qint64>(std::trunc(x));
    }
    qint64 parsed = 0;
    if (v.isString() && wholeDecimal(v.toString(), parsed)) return parsed;
    return 0;
}

double Json::d(const QString &key) const
{
    const QJsonValue v = o.value(key);
    if (v.isBool()) return v.toBool() ? 1 : 0;
    if (v.isDouble()) {
        const double x = v.toDouble();
        return std::isfinite(x) ? x : 0;
    }
    if (v.isString() && decimalFloat(v.toString())) {
        // QString parses in the C locale whatever the process locale is. Text too large for a
        // double reads as the default instead of infinity; text too small reads as 0 anyway.
        bool ok = false;
        const double x = v.toString().toDouble(&ok);
        return ok && std::isfinite(x) ? x : 0;
    }
    return 0;
}

bool Json::yes(const QString &key) const
{
    const QJsonValue v = o.value(key);
    if (v.isBool()) return v.toBool();
    return v.isDouble() && v.toDouble() == 1;
}

QList<Json> Json::rows(const QString &key) const
{
    const QJsonValue v = o.value(key);
    if (!v.isArray()) return {};
    const QJsonArray array = v.toArray();
    QList<Json> list;
    list.reserve(array.size());
    for (const QJsonValue element : array) {
        if (!element.isObject()) return {};
        list.append(Json(element.toObject()));
    }
    return list;
}

Json Json::obj(const QString &key) const
{
    const QJsonValue v = o.value(key);
    return v.isObject() ? Json(v.toObject()) : Json();
}
