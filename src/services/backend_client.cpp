/*
 * Joins request paths to the backend's address and supplies the headers that carry the key;
 * sending is left to the HttpClient that http() returns.
 */
#include "backend_client.h"

#include "api_security.h"

BackendClient::BackendClient(QString baseUrl, QString key, HttpClient *http)
    : m_base(std::move(baseUrl)),
      m_key(std::move(key)),
      m_http(http)
{
    // Paths begin with "/", so a base kept as "host/" would give a double slash.
    while (m_base.endsWith(QLatin1Char('/')))
        m_base.chop(1);
}

BackendClient BackendClient::fromInstallation()
{
    const ApiSecurity &s = ApiSecurity::current();
    return BackendClient(s.supabaseUrl, s.supabaseKey);
}

QUrl BackendClient::url(const QString &pathAndQuery) const
{
    return QUrl(m_base + pathAndQuery);
}

HttpHeaders BackendClient::headers(bool withContentType) const
{
    HttpHeaders h;
    if (withContentType)
        h.append({QByteArray("Content-Type"), QByteArray("application/json")});
    h.append({QByteArray("apikey"), m_key.toUtf8()});
    h.append({QByteArray("Authorization"), "Bearer " + m_key.toUtf8()});
    return h;
}

HttpClient *BackendClient::http() const
{
    return m_http ? m_http : HttpClient::shared();
}

QString BackendClient::filterValue(const QString &value)
{
    // "a&b" becomes "a%26b", so the value cannot start another query parameter.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, ":"));
}
