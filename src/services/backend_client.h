#pragma once

#include "http_client.h"

#include <QString>
#include <QUrl>

// Where the backend is and how every request to it is signed. Unconfigured (no address or no
// key in the installation settings), callers make no request at all.
class BackendClient {
public:
    BackendClient() = default;
    BackendClient(QString baseUrl, QString key, HttpClient *http = nullptr);
    // The installation's backend (ZAVORA_BACKEND_URL / ZAVORA_BACKEND_KEY or zavora.ini).
    static BackendClient fromInstallation();

    bool isConfigured() const { return !m_base.isEmpty() && !m_key.isEmpty(); }
    // The base address followed by a path that begins with "/" (and its query).
    QUrl url(const QString &pathAndQuery) const;
    // "Content-Type" (unless left out), "apikey" and "Authorization" with the key as bearer token.
    HttpHeaders headers(bool withContentType = true) const;
    HttpClient *http() const;

    // A value as it goes into a query filter: percent-encoded so that it stays one value
    // whatever it holds; ":" is kept as it is, so a device id reads unchanged.
    static QString filterValue(const QString &value);

private:
    QString m_base;
    QString m_key;
    HttpClient *m_http = nullptr;
};
