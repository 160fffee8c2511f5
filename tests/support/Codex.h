// The Codex side of a test machine: the pinned Codex CLI, put where the launcher looks for it and
// run for real, and a terminal that only records what it was handed.
#pragma once

#include "tests/support/Processes.h"

#include <QString>

// The pinned Codex CLI ($LUMORA_CODEX_ROOT).
QString codexBinary();

// Makes the pinned CLI the tool at <root>/usr/local/bin/codex; fails the calling test when the
// CLI is missing or the link cannot be made.
void linkCodex(const QString &root);

// Writes the Codex desktop application's entry into the `applications` folder of a data folder,
// with `program` as what it starts.
void codexDesktopEntry(const QString &applications, const QString &program);

// Writes a terminal program to `script` that writes its arguments, one a line, to `log`, and
// makes it the desktop's terminal ($TERMINAL).
void recordingTerminal(const QString &script, const QString &log);

// Runs the real `codex exec` quietly (no plugins, no analytics) in `project` with `home` as its
// CODEX_HOME, `tmp` as its temporary folder and the caller's environment otherwise (the secret
// store's bus included, for the auth command), asking for the reply "OK". Two minutes at most.
Ran codexExec(const QString &home, const QString &project, const QString &tmp);
