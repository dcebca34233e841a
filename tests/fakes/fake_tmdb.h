#pragma once

#include "fake_server.h"
#include "tmdb_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>

// A fake TMDB API (version 3) served by a FakeServer on 127.0.0.1, for the TMDB client and for
// whatever builds on it (the dashboard rows, the metadata panel).
//
// The API lives under "/3", like the real one, so a client that drops the base's path is caught:
//   /3/trending/movie/day, /3/trending/tv/day    trending lists
//   /3/discover/movie                            provider lists; the answer is chosen by the
//                                                query's with_watch_providers (8, 337, 9, 1715)
//   /3/search/movie, /3/search/tv                searches; the answer is chosen by the query's
//                                                language ("en-US" or "ar-SA")
//   /3/movie/<id>, /3/tv/<id>                    details
//   /3/movie/<id>/videos, /3/tv/<id>/videos      the separate video list
//
// Every answer is a canned FakeResponse set by the test (see the set* calls); a route without
// one answers 404 with TMDB's error object. A request whose api_key differs from kApiKey answers
// 401 the way TMDB does, whatever was set. Answers may be anything FakeResponse can do: a status,
// a malformed or hostile body, a delay past the client's time-out, silence.
//
// Builders make realistic bodies: movie()/series() list entries, page() wraps entries in
// {"page":1,"results":[...],...}, details() a details object with credits and videos, video()
// one video entry. Tests may put any JSON in them (wrong types, nulls) to play a hostile server.
//
// requests() is the log of what reached the fake (path, raw query, parsed query, headers).
// options() gives TmdbOptions pointing at the fake with its key and the given time-outs.
//
// The fake owns its server: both stop together. Answers may be changed while requests run
// (the handler reads them under a lock on the server's thread).
class FakeTmdb {
public:
    static inline const QString kApiKey = QStringLiteral("0123456789abcdef0123456789abcdef");
    static inline const QString kImageBase = QStringLiteral("https://images.fake");

    FakeTmdb();
    ~FakeTmdb();
    FakeTmdb(const FakeTmdb &) = delete;
    FakeTmdb &operator=(const FakeTmdb &) = delete;

    FakeServer &server() { return m_server; }
    // "http://127.0.0.1:<port>/3"
    QString apiBase() const;
    TmdbOptions options(TmdbTimeouts timeouts = {}) const;

    // Answers. kind: "movie" or "tv"; provider: the with_watch_providers value.
    void setTrending(const QString &kind, const FakeResponse &response);
    void setDiscover(const QString &provider, const FakeResponse &response);
    void setSearch(const QString &kind, const QString &language, const FakeResponse &response);
    void setDetails(const QString &kind, qint64 id, const FakeResponse &response);
    void setVideos(const QString &kind, qint64 id, const FakeResponse &response);
    // Forgets every answer and the request log.
    void reset();

    // Builders.
    static QJsonObject movie(qint64 id, const QString &title, const QString &posterPath = {},
                             double vote = 7.5, double popularity = 10);
    static QJsonObject series(qint64 id, const QString &name, const QString &posterPath = {},
                              double vote = 7.5, double popularity = 10);
    static FakeResponse page(const QJsonArray &results);
    static QJsonObject video(const QString &key, const QString &type, bool official,
                             const QString &site = QStringLiteral("YouTube"));
    // A movie details object ("runtime") or a series one ("episode_run_time", "first_air_date")
    // with two genres, `castSize` cast members and the given videos embedded.
    static QJsonObject details(const QString &kind, qint64 id, const QJsonArray &videos = {},
                               int castSize = 3);
    static FakeResponse json(const QJsonObject &object);

    QList<FakeRequest> requests() const { return m_server.requests(); }
    QList<FakeRequest> requests(const QString &path) const { return m_server.requests(path); }

    struct State;

private:
    FakeServer m_server;
    std::shared_ptr<State> m_state;
};
