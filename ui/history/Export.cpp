// "导出 CSV": the save dialog and the writing of the file.
#include "ui/history/Export.h"
#include "ui/Texts.h"

#include "launcher/Files.h"
#include "service/API.h"
#include "session/Session.h"
#include "session/Usage.h"

#include <QDate>
#include <QDir>
#include <QStringList>

namespace {

// SaveFile with "current_name" is in every version of the FileChooser.
constexpr uint saveVersion = 1;

} // namespace

Export::Export(QObject *parent) : QObject(parent), ViewModel(this)
{
    connect(&desktop, &FileRequest::answered, this, [this](const QUrl &file) { answer(file); });
    connect(&desktop, &FileRequest::unavailable, this, [this] {
        if (!asking) return;
        own = true;
        emit showingChanged();
    });
}

void Export::follow(Session &session)
{
    connect(&session, &Session::ledgerChanged, this, &Export::readyChanged);
    // Sign-out ends the question: the ledger it was asked for is no longer on screen.
    connect(&session, &Session::signedChanged, this, [this] {
        if (!s || s->isSigned() || !asking) return;
        desktop.close();
        cancel();
        asking = false;
    });
}

void Export::sessionSet()
{
    emit sessionChanged();
    emit readyChanged();
}

void Export::setWindow(QWindow *value)
{
    if (parentWindow == value) return;
    parentWindow = value;
    emit windowChanged();
}

bool Export::ready() const
{
    return s && !s->ledger().entries().empty();
}

QString Export::fileName()
{
    return Texts::Ui::exportName + QDate::currentDate().toString(Qt::ISODate) +
           QStringLiteral(".csv");
}

QString Export::suggested() const
{
    return QDir::homePath() + u'/' + fileName();
}

void Export::start()
{
    if (asking || !ready()) return;
    asking = true;
    desktop.ask(QStringLiteral("SaveFile"),
                {{QStringLiteral("accept_label"), Texts::Ui::exportAccept},
                 {QStringLiteral("modal"), true},
                 {QStringLiteral("current_name"), fileName()}},
                parentWindow, saveVersion);
}

void Export::answer(const QUrl &file)
{
    if (!asking) return;
    asking = false;
    if (file.isEmpty()) return; // cancelled: nothing written, nothing said
    if (!file.isLocalFile()) {
        setResult(Texts::Ui::exportLocalOnly, true);
        return;
    }
    write(file.toLocalFile());
}

void Export::save(const QString &path)
{
    if (!own) return;
    own = false;
    emit showingChanged();
    QString file = path.trimmed();
    if (file == u'~' || file.startsWith(QStringLiteral("~/")))
        file = QDir::homePath() + file.mid(1);
    answer(file.isEmpty() ? QUrl() : QUrl::fromLocalFile(QDir::cleanPath(file)));
}

void Export::cancel()
{
    if (!own) return;
    own = false;
    asking = false;
    emit showingChanged();
}

void Export::write(const QString &file)
{
    if (!s) return;
    QHash<QString, QString> names;
    for (const API::Model &m : API::models(s->me()))
        names.insert(m.model, m.displayName);
    const auto &entries = s->ledger().entries();
    const QByteArray bytes = Usage::csv(entries, names, zone);
    // The user chose this path: a symbolic link there is followed, and a file there keeps its
    // mode. On failure whatever was there is left as it was.
    const auto written =
        Launcher::Files::put(file, bytes, Launcher::Files::Link::Follow, std::nullopt);
    if (!written) {
        setResult(Texts::Ui::exportFailed + Launcher::Files::reason(written.code) +
                      Texts::Ui::exportFailedEnd,
                  true);
        return;
    }
    setResult(Texts::Ui::exported + QString::number(entries.size()) + Texts::Ui::exportedTo + file,
              false);
}

void Export::setResult(const QString &text, bool failed)
{
    m_result = text;
    m_failed = failed;
    emit resultChanged();
}
