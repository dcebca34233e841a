#pragma once

#include "http_client.h"
#include "stream_model.h"
#include "xtream_json.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

struct XtreamTimeouts {
    std::chrono::milliseconds account{10'000};
    std::chrono::milliseconds categories{10'000};
    std::chrono::milliseconds seriesDetail{15'000};
    std::chrono::milliseconds streams{60'000};
};

// Client of one Xtream Codes account's player API. Holds the address, user name and password;
// every operation turns a failure (no answer, time-out, other status, malformed body) into its
// empty value and never throws. Entry lists are decoded on a pool thread.
//
// An operation keeps what it needs in its own frame, so the service may be replaced or destroyed
// while one is still running; the HttpClient must outlive the operation (the shared one does).
class XtreamService {
public:
    XtreamService(QString host, QString username, QString password, XtreamTimeouts timeouts = {},
                  HttpClient *http = nullptr);

    const QString &host() const { return m_host; }
    const QString &username() const { return m_username; }
    const QString &password() const { return m_password; }
    const xtream::Account &account() const { return m_account; }
    const XtreamTimeouts &timeouts() const { return m_timeouts; }
    HttpClient *http() const { return m_http; }

    QString baseUrl() const { return m_account.baseUrl(); }
    QString m3uUrl() const { return m_account.m3uUrl(); }
    QString liveUrl(const QString &streamId) const { return m_account.liveUrl(streamId); }
    QString movieUrl(const QString &streamId, const QString &extension) const
    {
        return m_account.movieUrl(streamId, extension);
    }

    // Sent with every API request.
    static const HttpHeaders &requestHeaders();

    // The decoded answer object of the account check, or nullopt.
    QCoro::Task<std::optional<QJsonObject>> authenticate() const;
    // Category id -> name in server order; empty on any failure, the pairs read so far when the
    // body breaks off.
    QCoro::Task<xtream::CategoryMap> fetchCategories(QString action) const;
    QCoro::Task<StreamList> fetchLiveStreams() const;
    QCoro::Task<StreamList> fetchMovies() const;
    QCoro::Task<StreamList> fetchSeries() const;
    // The series-info object ("info", "seasons", "episodes"), or an empty object.
    QCoro::Task<QJsonObject> fetchSeriesDetail(QString seriesId) const;

private:
    // Categories of the kind, then its entries.
    QCoro::Task<StreamList> fetchKind(xtream::EntryKind kind) const;
    // One entries list converted with the category map; empty on any failure.
    QCoro::Task<StreamList> _fetchStreams(QString action, QString type,
                                          xtream::CategoryMap categoryMap) const;

    QString m_host;
    QString m_username;
    QString m_password;
    xtream::Account m_account;
    XtreamTimeouts m_timeouts;
    HttpClient *m_http;
};
