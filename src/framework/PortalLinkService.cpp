/*
 * Performs one blocking HTTP GET for the web-portal link service. portalLinkGet checks the URL's
 * scheme and host against the deployment settings and builds the request with an optional
 * basic-authentication header. It then runs a local event loop until the reply finishes or a
 * single-shot timer aborts it. Any network error is logged with a cleaned URL and turned into
 * Error(failure).
 */
#include "framework/PortalLinkService.h"

#include "framework/DeploymentSettings.h"
#include "framework/Exceptions.h"

#include <QEventLoop>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace norva::fw {

namespace {
constexpr int kTimeoutMs = 30000;
}

QString loggableUrl(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

QByteArray portalLinkGet(const QUrl& url, const QString& failure)
{
    // The scheme is compared case-insensitively; plain http passes only when the setting is
    // exactly "1".
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const bool httpAllowed = deploymentSetting(QStringLiteral("portal_web/permite_http")) == QLatin1String("1") &&
                             url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
    if (!url.isValid() || url.host().isEmpty() || (!https && !httpAllowed)) {
        qWarning("norva: web-portal link service refused (%s): it must be reached over https",
                 qUtf8Printable(loggableUrl(url)));
        throw Error(failure);
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/html"));
    request.setRawHeader("Accept", "text/html, */*");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    const QString user = deploymentSetting(QStringLiteral("portal_web/usuario"));
    const QString password = deploymentSetting(QStringLiteral("portal_web/senha"));
    // The header is sent when either setting is non-empty; with only a user set, the encoded pair
    // is "user:" with an empty password.
    if (!user.isEmpty() || !password.isEmpty())
        request.setRawHeader("Authorization", "Basic " + (user + ':' + password).toUtf8().toBase64());

    // The manager is local, so its cookies and connections end with this call.
    QNetworkAccessManager manager; // keeps the service's cookies for this call
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    // An abort ends the reply with an error and a finished signal, so the timeout also ends the
    // loop.
    QObject::connect(&timeout, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timeout.start(kTimeoutMs);
    // The loop is not entered for a reply that has already finished, since its finished signal
    // would never arrive again.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    // The status is 0 when no HTTP answer arrived, for example after a timeout.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    if (error != QNetworkReply::NoError) {
        // Qt's own error text quotes the URL as given, user and password included: not logged.
        qWarning("norva: web-portal link service %s failed: %s (HTTP %d)", qUtf8Printable(loggableUrl(url)),
                 QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error), status);
        throw Error(failure);
    }
    return body;
}

} // namespace norva::fw
