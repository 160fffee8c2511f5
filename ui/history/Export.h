// "导出 CSV" of the history page: the account's ledger written as CSV (Usage::csv) to a file the
// user picks in the desktop's save dialog, asked for through the portal's FileChooser; where no
// portal serves one, a dialog of ours (ExportDialog.qml) takes the file's path. What came of it
// is one line beside the button.
#pragma once

#include "ui/ViewModel.h"
#include "ui/window/FileRequest.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class Export : public QObject, public ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    // The ledger holds entries to export.
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    // Our own dialog is wanted: no portal serves a save dialog.
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    // Where our own dialog proposes to write: the file name in the home folder.
    Q_PROPERTY(QString suggested READ suggested NOTIFY showingChanged)
    // What came of the last export: how many entries went where, or why none did.
    Q_PROPERTY(QString result READ result NOTIFY resultChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY resultChanged)

public:
    explicit Export(QObject *parent = nullptr);

    QWindow *window() const { return parentWindow; }
    void setWindow(QWindow *value);
    bool ready() const;
    bool showing() const { return own; }
    QString suggested() const;
    QString result() const { return m_result; }
    bool failed() const { return m_failed; }

    // The file name offered: "Lumora 使用记录 2026-03-10.csv".
    static QString fileName();

    // Asks where to write; ignored while a dialog is open.
    Q_INVOKABLE void start();
    // Our own dialog's answers: a path (a leading "~/" is the home folder), or none.
    Q_INVOKABLE void save(const QString &path);
    Q_INVOKABLE void cancel();

    // Writes the ledger to `file` whole or not at all; the result line says which.
    void write(const QString &file);

    // The bus name of the portal and the zone of the times; tests name their own.
    void setPortal(const QString &name) { desktop.setPortal(name); }
    void setZone(const QTimeZone &value) { zone = value; }

signals:
    void sessionChanged();
    void windowChanged();
    void readyChanged();
    void showingChanged();
    void resultChanged();

private:
    void follow(Session &session) override;
    void sessionSet() override;
    void answer(const QUrl &file);
    void setResult(const QString &text, bool failed);

    QPointer<QWindow> parentWindow;
    FileRequest desktop;
    bool asking = false;
    bool own = false;
    QString m_result;
    bool m_failed = false;
    QTimeZone zone = QTimeZone::systemTimeZone();
};
