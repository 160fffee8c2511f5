// What the ledger adds up to: the credits spent per calendar day and per model, today's spend,
// and the ledger as CSV. Days are the user's calendar days in `zone` (the local time zone in the
// program; tests name theirs). Amounts stay in the relay's ten-thousandths of a credit.
#pragma once

#include "service/API.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QTimeZone>

#include <vector>

namespace Usage {

// A sum of deltas. Each delta fits in 64 bits, and 2^63 of them in 128 bits hold any sum
// without wrapping, whatever the relay sends.
using Sum = __int128;

// One calendar day: the credits spent (the negative deltas, as a positive sum) and gained.
struct Day
{
    QDate date;
    Sum spent = 0;
    Sum gained = 0;
    friend bool operator==(const Day &, const Day &) = default;
};

// The `count` days that end with the day of `now` (seconds) in `zone`, oldest first; days
// without entries are there with nothing spent or gained.
std::vector<Day> days(const std::vector<API::Entry> &entries, qint64 now, const QTimeZone &zone,
                      int count = 30);

// Credits spent on one model: within the last 7 and 30 days (today and the days before it).
struct Model
{
    QString model; // id as the entries name it; may be empty
    Sum week = 0;
    Sum month = 0;
    friend bool operator==(const Model &, const Model &) = default;
};

// The models with anything spent in the last 30 days, most spent first (then by id).
std::vector<Model> models(const std::vector<API::Entry> &entries, qint64 now,
                          const QTimeZone &zone);

// Credits spent on the day of `now`.
Sum today(const std::vector<API::Entry> &entries, qint64 now, const QTimeZone &zone);

// Milliseconds from `nowMs` (since 1970) to the start of the next day in `zone`, a second
// beyond it, so that what is read then belongs to the new day.
qint64 untilNextDay(qint64 nowMs, const QTimeZone &zone);

// A sum of ten-thousandths of a credit as the pages write amounts (Formats::amount), every
// digit of it: 12345 gives "1.2345", and a sum beyond 64 bits is written out whole.
QString amount(Sum units);

// A delta as the CSV writes it: credits with exactly four decimals, "." and no grouping:
// -2500 gives "-0.2500", 10000 gives "1.0000".
QString exact(qint64 units);

// The ledger as CSV (RFC 4180: CRLF line ends, fields with a comma, quote or line break quoted,
// quotes doubled), UTF-8 with a header row: the time in ISO 8601 with the offset of `zone` at
// that instant, the kind, the model id, its display name from `names` (id to name; empty where
// unknown) and the delta. The three texts come from the relay: one that a spreadsheet would
// take for a formula (it begins with "=", "+", "-", "@", a tab or a carriage return) is written
// with a leading apostrophe, which spreadsheets read as "this is text".
QByteArray csv(const std::vector<API::Entry> &entries, const QHash<QString, QString> &names,
               const QTimeZone &zone);

} // namespace Usage
