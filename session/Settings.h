// The installed settings of the program: one file, share/lumora/lumora.conf beside the
// executable's folder, holding `RelayEndpoint=<relay base URL>`. Read once at start-up.
#pragma once

#include <QString>

namespace Settings {

// Why the settings cannot be used; `text` is one line that names the setting.
struct Error
{
    QString text;
};

// The settings file installed with this executable: <executable dir>/../share/lumora/lumora.conf.
QString file();

// The relay base URL from file(), checked by the base-URL rule of Gateway.
// Throws Error when the file is missing or unreadable, the setting is absent, empty or given twice,
// a line is not of the form name=value, or the URL is refused.
QString relayEndpoint();

// The same, from the settings file at `path`.
QString relayEndpoint(const QString &path);

} // namespace Settings
