// The event-stream line rule: only a line that begins exactly with "data:" and whose rest is a
// JSON object of type "response.completed" ends the line test.
#include "fuzz/check.h"
#include "service/Gateway.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!Gateway::completes(line)) return 0;
    FUZZ_CHECK(line.startsWith("data:"));
    const QJsonDocument parsed = QJsonDocument::fromJson(line.mid(5));
    FUZZ_CHECK(parsed.isObject());
    FUZZ_CHECK(parsed.object().value(QStringLiteral("type")).toString() ==
               QStringLiteral("response.completed"));
    return 0;
}
