// The settings of this Lumora installation, `RelayEndpoint=<relay base URL>`, read once at
// start-up from the first of these files that exists (as Linux programs keep settings: the
// user's, the desktop's, the system's, then the build's own default):
//   $XDG_CONFIG_HOME/Lumora/lumora.conf         (XDG_CONFIG_HOME defaults to ~/.config)
//   <each folder of $XDG_CONFIG_DIRS>/Lumora/lumora.conf   (defaults to /etc/xdg)
//   /etc/lumora/lumora.conf                     (the package's, kept across upgrades)
//   <executable dir>/../share/lumora/lumora.conf (the build's own default)
// A file that exists but is refused stops the start: the later ones are not read.
#pragma once

#include <QString>
#include <QStringList>

namespace Settings {

// Why the settings cannot be used; `text` is one line that names the setting and the file.
struct Error
{
    QString text;
};

// The files read for the settings, in the order above, for the current environment.
QStringList files();

// The relay base URL from the first of files() that exists, checked by the base-URL rule of
// Gateway.
QString relayEndpoint();

// The relay base URL from the first of `paths` that exists. Throws Error when none exists.
QString relayEndpoint(const QStringList &paths);

// The same, from the settings file at `path`.
// Throws Error when the file is missing or unreadable, the setting is absent, empty or given twice,
// a line is not of the form name=value, or the URL is refused.
QString relayEndpoint(const QString &path);

} // namespace Settings
