// The project-folder chooser: the portal's request and our own dialog's folder listing.
#include "ui/window/Chooser.h"

#include "session/Session.h"

#include <QCollator>
#include <QDir>
#include <QLocale>

#include <algorithm>

namespace {

// The FileChooser learnt to pick folders ("directory") in version 3; an older one would offer
// files.
constexpr uint folderVersion = 3;

} // namespace

Chooser::Chooser(QObject *parent) : QObject(parent), ViewModel(this)
{
    connect(&desktop, &FileRequest::answered, this, [this](const QUrl &folder) {
        if (state == State::Portal) finish(folder);
    });
    connect(&desktop, &FileRequest::unavailable, this, [this] {
        if (state == State::Portal) openOwn();
    });
}

Chooser::~Chooser() = default;

void Chooser::follow(Session &session)
{
    connect(&session.launch(), &LaunchFlow::folderAsked, this, &Chooser::open);
    // Sign-out withdraws the question: the chooser goes, and its late answer is ignored.
    connect(&session.launch(), &LaunchFlow::folderWithdrawn, this, &Chooser::close);
}

void Chooser::sessionSet()
{
    emit sessionChanged();
}

void Chooser::setWindow(QWindow *value)
{
    if (parentWindow == value) return;
    parentWindow = value;
    emit windowChanged();
}

void Chooser::open(const QString &accept)
{
    if (state != State::Closed) return;
    label = accept;
    state = State::Portal;
    // No starting folder: the desktop's own default.
    desktop.ask(QStringLiteral("OpenFile"),
                {{QStringLiteral("accept_label"), label},
                 {QStringLiteral("modal"), true},
                 {QStringLiteral("multiple"), false},
                 {QStringLiteral("directory"), true}},
                parentWindow, folderVersion);
}

void Chooser::close()
{
    if (state == State::Closed) return;
    if (state == State::Portal) desktop.close();
    finish({});
}

void Chooser::openOwn()
{
    state = State::Own;
    show(start.isEmpty() ? QDir::homePath() : start);
    emit showingChanged();
}

void Chooser::finish(const QUrl &folder)
{
    const bool own = state == State::Own;
    state = State::Closed;
    if (own) emit showingChanged();
    emit answered(folder);
    if (s) s->launch().answerFolder(folder);
}

void Chooser::show(const QString &path)
{
    shown = QDir::cleanPath(QDir(path).absolutePath());
    below = foldersIn(shown);
    emit folderChanged();
}

bool Chooser::canGoUp() const
{
    return !shown.isEmpty() && !QDir(shown).isRoot();
}

void Chooser::enter(const QString &name)
{
    if (state != State::Own || name.isEmpty() || name.contains(u'/') ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    QDir dir(shown);
    if (dir.cd(name)) show(dir.absolutePath());
}

void Chooser::up()
{
    if (state != State::Own) return;
    QDir dir(shown);
    if (dir.cdUp()) show(dir.absolutePath());
}

void Chooser::choose()
{
    if (state == State::Own) finish(QUrl::fromLocalFile(shown));
}

void Chooser::cancel()
{
    if (state == State::Own) finish({});
}

QStringList Chooser::foldersIn(const QString &path)
{
    // Hidden folders stay out, as in the desktop's own choosers.
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Qt's collation of the C locale is plain code-point order, which puts "10" before "2".
    QLocale language = QLocale::system();
    if (language.language() == QLocale::C) language = QLocale(QLocale::English);
    QCollator order(language);
    order.setNumericMode(true);
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), order);
    return names;
}
