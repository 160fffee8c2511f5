// The failures that relay calls end with. `Issue` is the program's own error, carrying the
// message shown to the user; the other two carry what the platform reported, unchanged.
#pragma once

#include <QNetworkReply>
#include <QString>

struct Issue
{
    QString text;
    int status = 0; // the HTTP status of a relay's refusal; 0 for the program's own
};

// The HTTP client failed: no connection, time-out, TLS, a broken stream.
struct TransportError
{
    QNetworkReply::NetworkError code;
    QString text; // the platform's description
};

// A reply body that is not JSON.
struct DecodeError
{
    QString text; // the decoder's description
};
