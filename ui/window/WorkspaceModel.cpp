// Sidebar entries, page selection and the line-test answer.
#include "ui/window/WorkspaceModel.h"

#include "session/Session.h"

Frame::Frame(QObject *parent) : QObject(parent) {}

void Frame::setSession(Session *value)
{
    if (s == value) return;
    if (s) disconnect(s, nullptr, this, nullptr);
    s = value;
    if (s) connect(s, &Session::pageChanged, this, &Frame::pageChanged);
    emit sessionChanged();
    emit pageChanged();
}

QStringList Frame::nav()
{
    return {QStringLiteral("工作台"), QStringLiteral("兑换积分"), QStringLiteral("使用记录")};
}

QStringList Frame::icons()
{
    return {QStringLiteral("house"), QStringLiteral("gift"), QStringLiteral("chart.xyaxis.line")};
}

QString Frame::title() const
{
    const int page = s ? s->page() : 0;
    return nav().value(page, nav().constLast());
}

QString Frame::pageFile() const
{
    switch (s ? s->page() : 0) {
    case 0:
        return QStringLiteral("HomePage.qml");
    case 1:
        return QStringLiteral("WalletPage.qml");
    default:
        return QStringLiteral("HistoryPage.qml");
    }
}

void Frame::pick(int index)
{
    if (!s || s->busy()) return;
    s->setPage(index);
    s->runRefresh();
}

void Frame::refresh()
{
    if (s) s->runRefresh();
}

void Frame::sendTest()
{
    if (!s) return;
    s->setTesting(false);
    s->runLineTest();
}

void Frame::closeTest()
{
    if (s) s->setTesting(false);
}
