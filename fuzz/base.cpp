// The base-URL rule: whatever text it accepts is https, or http on 127.0.0.1, with nothing but a
// host and a port, and parses as a URL that keeps the text as written.
#include "fuzz/check.h"
#include "service/Gateway.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString base = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!Gateway::refusal(base).isEmpty()) return 0;
    const QUrl url(base, QUrl::StrictMode);
    FUZZ_CHECK(url.isValid());
    FUZZ_CHECK(base.startsWith(QStringLiteral("https://")) ||
               base.startsWith(QStringLiteral("http://127.0.0.1")));
    FUZZ_CHECK(url.scheme() == QStringLiteral("https") ||
               url.host() == QStringLiteral("127.0.0.1"));
    FUZZ_CHECK(url.userInfo().isEmpty() && !base.contains(u'@'));
    FUZZ_CHECK(!url.hasQuery() && !url.hasFragment());
    FUZZ_CHECK(url.path().isEmpty());
    FUZZ_CHECK(!url.host().isEmpty());
    return 0;
}
