// Profile id and the application's side of the launch-token store.
#include "launcher/Launcher.h"

#include "launcher/Store.h"
#include "launcher/Texts.h"
#include "service/Issue.h"

#include <QCryptographicHash>

namespace Launcher {

QString profile(const QString &base, qint64 id)
{
    const QByteArray text = (base + u'#' + QString::number(id)).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.first(12).toHex());
}

void save(const QString &value, const QString &account)
{
    if (!Store::save(account.toStdString(), value.toStdString()))
        throw Issue{Texts::Launcher::keyringWrite};
}

bool clear(const QString &account)
{
    return Store::erase(account.toStdString());
}

} // namespace Launcher
