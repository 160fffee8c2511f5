// A FileChooser backend that answers what the test set.
#include "tests/support/FileChooser.h"

#include <QStringList>
#include <QUrl>

#include <utility>

uint FileChooser::OpenFile(const QDBusObjectPath &, const QString &, const QString &parent,
                           const QString &title, const QVariantMap &options, QVariantMap &results)
{
    return answered({QStringLiteral("OpenFile"), parent, title, options}, results);
}

uint FileChooser::SaveFile(const QDBusObjectPath &, const QString &, const QString &parent,
                           const QString &title, const QVariantMap &options, QVariantMap &results)
{
    return answered({QStringLiteral("SaveFile"), parent, title, options}, results);
}

// 0: chosen, with the URIs in `results`; 1: cancelled by the user.
uint FileChooser::answered(Asked call, QVariantMap &results)
{
    asked += std::move(call);
    if (answer.isEmpty()) return 1;
    results.insert(QStringLiteral("uris"), QStringList{QUrl::fromLocalFile(answer).toString()});
    return 0;
}
