#!/usr/bin/python3
# The QML of the "Lumora" module as qmllint reads it, with the module's own type information (the
# build's qmltypes, Session's properties among them): no finding at all, except the false alarms
# of Qt 6.4's qmllint listed in FALSE_ALARMS below, each with the reason it is one.
#
# qmllint runs through the build's own lumora_ui_qmllint_json target (the command line of
# `all_qmllint`, writing JSON). Each finding is printed as file:line:column: message, its path
# from the repository's root. The test also fails where a false alarm matches nothing any more:
# the list keeps only what still happens.
#
# Usage: test_qmllint.py <cmake> <build folder> <source folder>
import json
import os
import re
import subprocess
import sys

# Each false alarm: qmllint's category (as its command line names it); the message; where it is
# one: any file, or one file and the names read there (the text qmllint marks: an identifier, or
# a member read through an untyped object); and why it is one.
FALSE_ALARMS = [
    {
        "category": "type",
        "message": r'^Property "callLater" is a QJSValue property\. It may or may not be a method\.',
        "why": "Qt 6.4 describes the Qt object's callLater, a function of the JavaScript engine, "
               "as a property of type QJSValue, so every call of Qt.callLater is reported; it "
               "is the documented way to run a function once after the current bindings.",
    },
    {
        "category": "deferred-property-id",
        "message": r'^Cannot defer property assignment to "(contentItem|background)"\.',
        "why": "The dialogs (on the bare Templates dialog) and the cards (on Pane) have no item "
               "of a style under contentItem or background whose making deferral would skip: "
               "ours is made either way, so an id inside it changes nothing but when it is made.",
    },
    {
        "category": "unqualified",
        "message": r"^Unqualified access$",
        "where": {
            "ui/window/Alert.qml": {"slot", "alert"},
            "ui/window/StatusLine.qml": {"line", "metrics"},
            "ui/history/HistoryPage.qml": {"ledgerExport"},
        },
        "why": "The file's own ids read inside a Loader's sourceComponent. qmllint 6.4 trusts "
               "them only under `pragma ComponentBehavior: Bound`, but Qt 6.4's Loader makes "
               "a component in a context of its own and refuses a bound one (\"Cannot "
               "instantiate bound component outside its creation context\").",
    },
    {
        "category": "property",
        "message": r'^Property "\w+" not found on type "(QObject|QQuickItem)"$',
        "where": {
            "ui/window/Main.qml": {"focusPage", "show", "ask", "open"},
            "ui/signin/Welcome.qml": {"open"},
            "ui/home/HomePage.qml": {"open"},
            "ui/history/UsageChart.qml": {"tip", "level", "date"},
        },
        "why": "Calls and reads on a Loader's item (a QObject to qmllint) and on a Repeater's "
               "itemAt() (an Item). The dialogs and the workspace are loaded by file name so "
               "that they are read only when first wanted: a property of their type would read "
               "them with the window. Qt 6.4's `as` does not serve instead: a call through "
               "`as` to a QML type of the module fails (\"undefined is not a function\"), and "
               "`as` to an inline component gives null.",
    },
]


def marked(path, warning):
    """The text qmllint marks in the file: the name it reports."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    line = warning.get("line", 0)
    if not 0 < line <= len(lines):
        return ""
    start = warning.get("column", 1) - 1
    return lines[line - 1][start:start + warning.get("length", 0)]


def alarm(path, relative, warning):
    for i, entry in enumerate(FALSE_ALARMS):
        if not re.search(entry["message"], warning["message"]):
            continue
        where = entry.get("where")
        if where is None or marked(path, warning) in where.get(relative, ()):
            return i
    return None


def main():
    cmake, build, source = sys.argv[1:4]
    output = os.path.join(build, "lumora_ui_qmllint.json")
    if os.path.exists(output):
        os.remove(output)
    # qmllint's status is non-zero on any warning; what counts here is read from its JSON.
    run = subprocess.run([cmake, "--build", build, "--target", "lumora_ui_qmllint_json"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if not os.path.exists(output):
        print(run.stdout)
        print("qmllint wrote no report (status %d)" % run.returncode)
        return 1
    with open(output, encoding="utf-8") as f:
        report = json.load(f)

    findings = []
    notes = []
    matched = [0] * len(FALSE_ALARMS)
    files = report.get("files", [])
    for entry in files:
        path = os.path.relpath(entry["filename"], source)
        for warning in entry.get("warnings", []):
            message = warning["message"]
            where = "%s:%d:%d: %s" % (path, warning.get("line", 0), warning.get("column", 0),
                                      message)
            which = alarm(entry["filename"], path, warning)
            if which is not None:
                matched[which] += 1
            elif warning.get("type") == "info":
                notes.append(where)
            else:
                findings.append(where)
        # A file qmllint could not read at all says so without a warning of its own.
        if not entry.get("success") and not entry.get("warnings"):
            findings.append("%s: qmllint could not check this file" % path)

    print("qmllint checked %d QML files" % len(files))
    for entry, count in zip(FALSE_ALARMS, matched):
        print("false alarm [%s] x%d: %s" % (entry["category"], count, entry["why"]))
    for note in sorted(notes):
        print("note: " + note)
    failed = False
    if findings:
        print("\n%d qmllint finding(s):" % len(findings))
        for finding in sorted(findings):
            print(finding)
        failed = True
    stale = [entry["category"] for entry, count in zip(FALSE_ALARMS, matched) if count == 0]
    if stale:
        print("\nFalse alarms that no file raises any more (remove them from FALSE_ALARMS): "
              + ", ".join(stale))
        failed = True
    if not files:
        print("qmllint checked no file")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
