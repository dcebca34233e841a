#pragma once

#include "fake_server.h"
#include "xtream_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <chrono>
#include <memory>

// A fake Xtream Codes panel served by a FakeServer on 127.0.0.1.
//
// Routes it installs:
//   /player_api.php   no action: the account check ({"user_info":{...,"auth":1},"server_info":{...}});
//                     action=get_live_categories | get_vod_categories | get_series_categories,
//                            get_live_streams | get_vod_streams | get_series: the catalogue as arrays;
//                     action=get_series_info&series_id=N: the series' detail object;
//                     any other action: [].
//   /get.php          the M3U export (type=m3u_plus) built from the same catalogue: live and movie
//                     entries, plus the episodes of every series that has a detail object.
//
// Wrong credentials are answered the way most panels do: player_api.php gives 200 with
// {"user_info":{"auth":0}} for every action (so lists come back as an object), get.php gives 401.
// setRejectStatus(401) makes player_api.php answer 401 instead.
//
// Knobs (all may be changed while the server runs; handlers read them under a lock):
//   - catalogue: setCategories / setEntries take any JSON array, so a test can put wrong element
//     kinds in it; addLive / addMovie / addSeries / addCategory build realistic entries;
//     fillSample(n...) makes a small generated catalogue.
//   - setGzip(true): every answer is sent gzip-compressed.
//   - setDelay(d): every answer waits d first.
//   - override(key, response): replaces the answer of one route with a canned FakeResponse (a
//     status, a malformed body, a delay, silence, ...). Keys: an action name, kAccountCheck for
//     player_api.php without action, kSeriesInfo for get_series_info, kExport for get.php.
//     Gzip and delay knobs do not touch overrides.
//   - requests(): what the panel received, for checking headers and queries.
//
// The fake keeps its state in a shared block that the route handlers hold, so it may be destroyed
// before its server without leaving a handler dangling (its routes are removed on destruction).
class FakeXtream {
public:
    static inline const QString kAccountCheck = QStringLiteral("(account)");
    static inline const QString kSeriesInfo = QStringLiteral("get_series_info");
    static inline const QString kExport = QStringLiteral("(get.php)");

    explicit FakeXtream(FakeServer &server, QString username = QStringLiteral("user"),
                        QString password = QStringLiteral("pass"));
    ~FakeXtream();
    FakeXtream(const FakeXtream &) = delete;
    FakeXtream &operator=(const FakeXtream &) = delete;

    // What a client enters as the server address: "http://127.0.0.1:<port>".
    QString host() const;
    QString username() const;
    QString password() const;
    void setCredentials(const QString &username, const QString &password);

    // Members merged into "user_info" of the account check (e.g. exp_date, max_connections).
    void setUserInfo(const QJsonObject &extra);
    void setRejectStatus(int status); // 200 (default: {"user_info":{"auth":0}}) or e.g. 401

    // Catalogue.
    void setCategories(xtream::EntryKind kind, const QJsonArray &categories);
    void setEntries(xtream::EntryKind kind, const QJsonArray &entries);
    QJsonArray entries(xtream::EntryKind kind) const;
    void addCategory(xtream::EntryKind kind, const QString &id, const QString &name);
    // Typical entries as panels send them (numbers as numbers, ratings as text, escaped slashes
    // are up to the JSON writer). Returns the entry added.
    QJsonObject addLive(int streamId, const QString &name, const QString &categoryId);
    QJsonObject addMovie(int streamId, const QString &name, const QString &categoryId,
                         const QString &extension = QStringLiteral("mkv"),
                         const QJsonValue &rating = QStringLiteral("7.5"));
    QJsonObject addSeries(int seriesId, const QString &name, const QString &categoryId);
    void setSeriesInfo(const QString &seriesId, const QJsonObject &info);
    // A series-info object with `seasons` seasons of `episodes` episodes ("info", "seasons",
    // "episodes" keyed by season number), as panels send it. Episode ids are season * 1000 +
    // episode, or run from `firstEpisodeId` when it is given.
    static QJsonObject makeSeriesInfo(const QString &name, int seasons, int episodes,
                                      int firstEpisodeId = 0);
    // How fillSample numbers its entries. Apart: live from 1001, movies from 2001, series from
    // 3001, episodes season * 1000 + episode. Overlapping, as real panels do: live and movies
    // share one count from 1, series count from 1 and episodes from 1 on their own.
    enum class Numbering { Apart,
                           Overlapping };
    // Categories "1".."3" per kind and the given numbers of entries, spread over them; every
    // series gets a detail object of 2 seasons of 3 episodes.
    void fillSample(int live, int movies, int series, Numbering numbering = Numbering::Apart);

    // Accounts too large to build as JSON objects: the category lists, the entry lists and the
    // M3U export are generated as bytes once and served as canned answers (overrides), so they
    // ignore the credentials. `categories` categories per kind, ids "1".."n"; live ids from
    // 100000, movie ids from 1000000, series ids from 5000000. An empty type answers [].
    void serveGenerated(int live, int movies, int series, int categories = 20);
    // One generated entries list (the bytes serveGenerated serves).
    static QByteArray generatedEntries(xtream::EntryKind kind, int count, int categories);
    // The M3U export serveGenerated serves, for the account's address and credentials.
    static QByteArray generatedM3u(const xtream::Account &account, int live, int movies, int series,
                                   int categories);

    // Faults.
    void setGzip(bool on);
    void setDelay(std::chrono::milliseconds delay);
    void override(const QString &key, const FakeResponse &response);
    void clearOverride(const QString &key);

    // The M3U export as get.php sends it.
    QByteArray exportM3u() const;

    // Requests received by this panel's routes, in order.
    QList<FakeRequest> requests() const;

    // When each answer was handed to the server for sending (steady clock), with its route key
    // (an action name, kAccountCheck, kSeriesInfo or kExport), in order.
    struct Answered {
        QString key;
        std::chrono::steady_clock::time_point at;
    };
    QList<Answered> answered() const;

    struct State;

private:
    FakeServer &m_server;
    std::shared_ptr<State> m_state;
};
