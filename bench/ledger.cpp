// The ledger's work in one credit poll for an account with 100,000 records, on the main thread
// as the program does it: the relay's list taken by Ledger::take, against a reference of the
// least a poll that writes must do, writing the same bytes through the same file helper.
//   ledger-bench [runs]
// Prints the medians of `runs` polls of each kind, alternated with the reference.
#include "session/Ledger.h"
#include "launcher/Files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F> double timed(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 21;
    constexpr qsizetype n = 100000;
    const qint64 now = 1800000000;
    QTemporaryDir folder;
    Ledger ledger(folder.path());
    ledger.open(QStringLiteral("0123456789abcdef01234567"), now);

    // Newest first, four records a second, three models.
    QList<API::Entry> list;
    list.reserve(n);
    const QString models[] = {"gpt-6.3-astra", "luna-mini", "gpt-6.2-sol"};
    for (qsizetype i = 0; i < n; ++i)
        list.append({QStringLiteral("模型调用"), models[i % 3], now - i / 4, -10 - i % 7});
    ledger.take(list, now);

    std::vector<double> same, changed, slid, reference;
    qint64 next = now;
    for (int r = 0; r < runs; ++r) {
        // The common poll: the relay's list as before.
        same.push_back(timed([&] { ledger.take(list, now); }));
        // One record in the middle amended: the part of the ledger the list covers is replaced
        // and the file written.
        list[n / 2].delta = list[n / 2].delta == -1 ? -2 : -1;
        changed.push_back(timed([&] { ledger.take(list, now); }));
        // A new record in front, the oldest one out of the window: the window slides.
        list.prepend({QStringLiteral("模型调用"), models[r % 3], ++next, -3});
        list.removeLast();
        slid.push_back(timed([&] { ledger.take(list, next); }));
        // The reference: the file's bytes written alone.
        const QByteArray bytes =
            Ledger::write(ledger.profile(), {true, {}, ledger.entries(), {}, {}, {}});
        const QString path = folder.filePath(QStringLiteral("reference"));
        reference.push_back(timed([&] { Launcher::Files::put(path, bytes); }));
    }
    const double a = median(changed), b = median(reference);
    std::printf("ledger poll, one record changed: %8.2f ms (median of %d, 100,000 records)\n", a,
                runs);
    std::printf("the file written alone:          %8.2f ms\n", b);
    std::printf("ratio %.2f\n", a / b);
    std::printf("ledger poll, nothing changed:    %8.2f ms\n", median(same));
    std::printf("ledger poll, the window slid:    %8.2f ms\n", median(slid));
    return 0;
}
