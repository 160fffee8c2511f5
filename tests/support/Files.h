// Small file helpers for tests: writing scripts and fixtures, reading back what a program wrote.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

// Writes `bytes` to `path`, making its folder first; with `executable` the file may be run by its
// owner only. False when any step fails, so that a caller can assert on it.
bool writeFile(const QString &path, const QByteArray &bytes, bool executable = true);

// The whole file, or nothing when it cannot be read.
QByteArray readFile(const QString &path);

// The CSV file at `path` as Python's csv module reads it (strictly), as a spreadsheet would: an
// array of fields a row. Empty when Python does not read it within 30 s.
QJsonArray csvRows(const QString &path);
