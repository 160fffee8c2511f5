// Small file helpers for tests: writing scripts and fixtures, reading back what a program wrote.
#pragma once

#include <QByteArray>
#include <QString>

// Writes `bytes` to `path`, making its folder first; with `executable` the file may be run by its
// owner only. False when any step fails, so that a caller can assert on it.
bool writeFile(const QString &path, const QByteArray &bytes, bool executable = true);

// The whole file, or nothing when it cannot be read.
QByteArray readFile(const QString &path);
