// The ledger reader over arbitrary files: a file is ours or not as its first line says; what it
// reads of one, written and read again, is the same (entries, the lines kept as read, the first
// line and a later version's lines), with nothing left damaged; and a second write changes
// nothing. Whatever the bytes, reading neither crashes nor loses a line: every line after the
// first is an entry, a later version's line or damage.
#include "session/Ledger.h"
#include "fuzz/check.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString profile = QStringLiteral("0123456789abcdef01234567");
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Ledger::File file = Ledger::read(profile, bytes);
    if (!file.ours) return 0;
    FUZZ_CHECK(file.entries.size() == file.lines.size());

    // Every line but the first, and but empty ones, is accounted for.
    qsizetype lines = 0;
    for (const QByteArray &line : bytes.split('\n').mid(1))
        lines += line.isEmpty() ? 0 : 1;
    FUZZ_CHECK(lines == qsizetype(file.entries.size()) + file.foreign.size() + file.damaged.size());

    const QByteArray written = Ledger::write(profile, file);
    const Ledger::File again = Ledger::read(profile, written);
    FUZZ_CHECK(again.ours);
    FUZZ_CHECK(again.entries == file.entries);
    FUZZ_CHECK(again.lines == file.lines);
    FUZZ_CHECK(again.head == file.head);
    FUZZ_CHECK(again.foreign == file.foreign);
    FUZZ_CHECK(again.damaged.isEmpty());
    FUZZ_CHECK(Ledger::write(profile, again) == written);
    return 0;
}
