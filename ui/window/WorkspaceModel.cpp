// Sidebar entries, page selection and the line-test answer.
#include "ui/window/WorkspaceModel.h"
#include "ui/Texts.h"

#include "session/Session.h"

WorkspaceModel::WorkspaceModel(QObject *parent) : QObject(parent), ViewModel(this) {}

void WorkspaceModel::follow(Session &session)
{
    connect(&session, &Session::pageChanged, this, &WorkspaceModel::pageChanged);
}

void WorkspaceModel::sessionSet()
{
    emit sessionChanged();
    emit pageChanged();
}

QStringList WorkspaceModel::nav()
{
    return {Texts::Ui::workspacePage, Texts::Ui::walletPage, Texts::Ui::historyPage};
}

QStringList WorkspaceModel::icons()
{
    return {QStringLiteral("house"), QStringLiteral("gift"), QStringLiteral("chart-line")};
}

QString WorkspaceModel::title() const
{
    const int page = int(s ? s->page() : Session::Page::Home);
    return nav().value(page, nav().constLast());
}

QString WorkspaceModel::pageFile() const
{
    switch (s ? s->page() : Session::Page::Home) {
    case Session::Page::Home:
        return QStringLiteral("HomePage.qml");
    case Session::Page::Wallet:
        return QStringLiteral("WalletPage.qml");
    case Session::Page::History:
        break;
    }
    return QStringLiteral("HistoryPage.qml");
}

void WorkspaceModel::pick(int index)
{
    if (!s || s->busy()) return;
    s->setPage(Session::Page(index));
    s->runRefresh();
}

void WorkspaceModel::refresh()
{
    if (s) s->runRefresh();
}

void WorkspaceModel::sendTest()
{
    if (!s) return;
    s->launch().setTesting(false);
    s->launch().runLineTest();
}

void WorkspaceModel::closeTest()
{
    if (s) s->launch().setTesting(false);
}
