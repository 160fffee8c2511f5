// Benchmark hook, preloaded (LD_PRELOAD) into a Qt Quick program by the benchmark scripts so
// that the program under test and the minimal window are observed the same way, and nothing of
// it is in the shipped program. Driven by the environment:
//   LUMORA_BENCH_WINDOW=<title>  watch the first window with this title; on its first swapped
//                                frame print "frame <CLOCK_MONOTONIC ns>" on stdout
//   LUMORA_BENCH_EXIT=1          then end the process at once
//   LUMORA_BENCH_SIGN_IN=<name>  then sign in as a person would (click the account field, type
//                                the name, click the password field, type the password read
//                                from the first line of stdin, press Return) and print
//                                "home <ns>" once the home page's orb is on screen
//   LUMORA_BENCH_CLOSE=1         then close the window as its close control does and print
//                                "closed <ns>" once it is hidden (the program lives on in the
//                                tray where the desktop has one)
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

long long now()
{
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    return at.tv_sec * 1000000000LL + at.tv_nsec;
}

void say(const char *what)
{
    std::printf("%s %lld\n", what, now());
    std::fflush(stdout);
}

// The first item named `name` below `root`, through object and visual children alike.
QQuickItem *search(QObject *root, const QString &name)
{
    if (!root) return nullptr;
    QObjectList next = root->children();
    if (auto *item = qobject_cast<QQuickItem *>(root))
        for (QQuickItem *child : item->childItems())
            next.append(child);
    if (auto *window = qobject_cast<QQuickWindow *>(root)) next.append(window->contentItem());
    for (QObject *child : std::as_const(next)) {
        auto *item = qobject_cast<QQuickItem *>(child);
        if (item && child->objectName() == name) return item;
    }
    for (QObject *child : std::as_const(next))
        if (QQuickItem *found = search(child, name)) return found;
    return nullptr;
}

// On screen: the item and all its ancestors visible and not faded out.
bool shown(QQuickItem *item)
{
    if (!item) return false;
    for (; item; item = item->parentItem())
        if (!item->isVisible() || item->opacity() == 0) return false;
    return true;
}

class Watch : public QObject
{
public:
    Watch(QString title, bool exit, QString account, bool close)
        : title(std::move(title)), exit(exit), account(std::move(account)), close(close)
    {
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (!window && (event->type() == QEvent::Show || event->type() == QEvent::Expose)) {
            auto *candidate = qobject_cast<QQuickWindow *>(object);
            if (candidate && candidate->title() == title) attach(candidate);
        }
        return false;
    }

private:
    QString title;
    bool exit;
    QString account;
    bool close;
    QPointer<QQuickWindow> window;
    QTimer poll;
    int step = 0;

    void attach(QQuickWindow *watched)
    {
        window = watched;
        // Direct: the software and basic render loops swap on the main thread, the threaded one
        // on its render thread; either way the time is taken at the swap itself.
        connect(
            watched, &QQuickWindow::frameSwapped, this,
            [this] {
                if (step != 0) return;
                step = 1;
                say("frame");
                if (exit) ::_exit(0);
                if (!account.isEmpty()) QMetaObject::invokeMethod(this, [this] { signIn(); });
            },
            Qt::DirectConnection);
    }

    void click(QQuickItem *item)
    {
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        const QPointF global = window->mapToGlobal(at.toPoint());
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, at, global, Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
        }
    }

    void key(int code, const QString &text)
    {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, code, Qt::NoModifier, text);
            QCoreApplication::sendEvent(window, &event);
        }
    }

    void type(const QString &text)
    {
        for (const QChar c : text)
            key(c.toUpper().unicode(), QString(c));
    }

    // A small sequence on a timer, each step waiting for what a person would wait for.
    void signIn()
    {
        std::string password;
        std::getline(std::cin, password);
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [this, secret = QString::fromStdString(password)] {
            if (!window) return poll.stop();
            QQuickItem *name = search(window, QStringLiteral("nameField"));
            QQuickItem *field = search(window, QStringLiteral("passwordField"));
            switch (step) {
            case 1: // the sign-in page is up and the window has the keyboard
                if (!window->isActive()) window->requestActivate();
                if (window->isActive() && shown(name) && shown(field)) step = 2;
                break;
            case 2:
                click(name);
                if (name->hasActiveFocus()) {
                    type(account);
                    step = 3;
                }
                break;
            case 3:
                click(field);
                if (field->hasActiveFocus()) {
                    type(secret);
                    key(Qt::Key_Return, QStringLiteral("\r"));
                    step = 4;
                }
                break;
            case 4:
                if (shown(search(window, QStringLiteral("homeOrb")))) {
                    say("home");
                    if (!close) return poll.stop();
                    window->close();
                    step = 5;
                }
                break;
            case 5:
                if (!window->isVisible()) {
                    say("closed");
                    poll.stop();
                }
                break;
            }
        });
        poll.start();
    }
};

void start()
{
    const QString title = qEnvironmentVariable("LUMORA_BENCH_WINDOW");
    if (title.isEmpty()) return;
    auto *watch = new Watch(title, qEnvironmentVariableIntValue("LUMORA_BENCH_EXIT") == 1,
                            qEnvironmentVariable("LUMORA_BENCH_SIGN_IN"),
                            qEnvironmentVariableIntValue("LUMORA_BENCH_CLOSE") == 1);
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
