#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

namespace norva::fw {

// The web-portal link service: the module's one HTTP GET, with the service's account (the
// deployment settings portal_web/usuario and portal_web/senha) in a basic-authentication header.
// - Over https with the server's certificate checked; plain http only where the installation
//   allows it (portal_web/permite_http = 1).
// - A redirect is followed only to the same scheme, host and port, so the account never
//   reaches another server.
// - Gives up after 30 seconds; user input waits meanwhile.
// - Logs why it failed, with the URL stripped of any user and password.
// Returns the body of the answer; any failure throws Error(failure) for the user.
QByteArray portalLinkGet(const QUrl& url, const QString& failure);

// The URL as it may be logged or shown: without user and password.
QString loggableUrl(const QUrl& url);

} // namespace norva::fw
