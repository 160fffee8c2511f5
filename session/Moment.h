// How a point in time reads to the user: the locale's date in its abbreviated style with the
// short time, in the local time zone. Used by the validity line and the usage records.
#pragma once

#include <QString>

// `seconds` since 1970-01-01 UTC, e.g. "Jan 5, 2026 3:04 PM" in en_US.
QString moment(qint64 seconds);
