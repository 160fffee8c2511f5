// Makes the core's number formats known to QML as the singleton `Formats`, so that a view that
// writes a figure of its own writes it as the pages and the tray do. It only forwards.
#pragma once

#include "session/Formats.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class FormatsType : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Formats)
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static QString truncatedPercent(qint64 credit, qint64 total)
    {
        return Formats::truncatedPercent(credit, total);
    }
    Q_INVOKABLE static QString roundedPercent(double ratio)
    {
        return Formats::roundedPercent(ratio);
    }
};
