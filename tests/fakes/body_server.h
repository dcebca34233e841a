#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <thread>
#include <vector>

// A bare HTTP server on 127.0.0.1 that sends bodies as fast as the reader takes them, from
// threads of its own, and counts what it managed to send. Paths:
//   /endless           a body that never ends (no length; the connection closes on the reader);
//   /sized/<bytes>     that many bytes, announced by Content-Length;
//   /unsized/<bytes>   that many bytes without a length (ended by closing).
//   /cut/<framing>/<bytes>/<permille>/<close>
//                      a playlist-like text of that many bytes, framed as `framing` (sized,
//                      chunked, unsized, gzip-sized, gzip-chunked, gzip-unsized), whose framed
//                      body breaks off that far (0-1000 per mille) into what may be cut: all of
//                      the body on the wire but its last byte, or for chunks, but the last chunk
//                      (-1: sent whole). A reader that checks the framing can always tell. `close`
//                      is fin (an orderly close), rst (a reset) or half (the server stops sending
//                      and waits for the reader to hang up).
//   /player_api.php?...  a tiny Xtream panel: the account check, one movie category, an empty
//                      answer for every other list, and for "get_vod_streams" the movie list
//                      set by serveMovieList (sized; sent from the one copy the server holds).
// Memory tests and benchmarks need this: FakeServer builds whole answers in memory first.
class BodyServer {
public:
    BodyServer();
    ~BodyServer();
    BodyServer(const BodyServer &) = delete;
    BodyServer &operator=(const BodyServer &) = delete;

    QUrl url(const QString &path) const;
    // The text a /cut/ path frames, for comparing what arrived whole.
    static QByteArray playlistText(qint64 bytes);
    qint64 sent() const { return m_sent; }
    // A valid movie list of about `bytes` bytes (each entry about 295 bytes, like a real
    // panel's), served by the panel's "get_vod_streams"; answers its number of entries.
    qint64 serveMovieList(qint64 bytes);

private:
    void accepting();
    void serve(int client);
    void serveCut(int client, const QList<QByteArray> &parts);
    void servePanel(int client, const QByteArray &path);

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic_bool m_stop{false};
    std::atomic<qint64> m_sent{0};
    QByteArray m_movieList; // set before any reader asks for it
    std::thread m_thread;
    std::vector<std::thread> m_clients;
};
