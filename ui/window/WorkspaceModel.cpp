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
    const int page = s ? s->page() : 0;
    return nav().value(page, nav().constLast());
}

QString WorkspaceModel::pageFile() const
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

void WorkspaceModel::pick(int index)
{
    if (!s || s->busy()) return;
    s->setPage(index);
    s->runRefresh();
}

void WorkspaceModel::refresh()
{
    if (s) s->runRefresh();
}

void WorkspaceModel::sendTest()
{
    if (!s) return;
    s->setTesting(false);
    s->runLineTest();
}

void WorkspaceModel::closeTest()
{
    if (s) s->setTesting(false);
}
