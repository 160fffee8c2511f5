// The six accessors on arbitrary JSON: they never fail, and each result is of the kind it promises.
#include "service/Json.h"
#include "fuzz/check.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

void probe(const Json &record, const QString &key, int depth)
{
    const QJsonValue raw = record.object().value(key);
    const QString s = record.s(key);
    FUZZ_CHECK(s.isEmpty() || raw.isString());
    const qint64 n = record.n(key);
    FUZZ_CHECK(n == 0 || raw.isDouble() || raw.isString() || raw.isBool());
    const double d = record.d(key);
    FUZZ_CHECK(!std::isnan(d));
    FUZZ_CHECK(d == 0 || raw.isDouble() || raw.isString() || raw.isBool());
    if (record.yes(key)) FUZZ_CHECK(raw.isBool() || (raw.isDouble() && raw.toDouble() == 1));
    if (raw.isBool()) FUZZ_CHECK(n == (raw.toBool() ? 1 : 0));
    const QList<Json> rows = record.rows(key);
    FUZZ_CHECK(rows.isEmpty() || raw.isArray());
    if (!rows.isEmpty()) FUZZ_CHECK(rows.size() == raw.toArray().size());
    const Json obj = record.obj(key);
    FUZZ_CHECK(obj.isEmpty() || raw.isObject());
    if (depth < 4) {
        for (const QString &inner : obj.object().keys())
            probe(obj, inner, depth + 1);
        for (const Json &row : rows)
            for (const QString &inner : row.object().keys())
                probe(row, inner, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject()) return 0;
    const Json record(document.object());
    for (const QString &key : record.object().keys())
        probe(record, key, 0);
    probe(record, QStringLiteral("missing"), 0);
    return 0;
}
