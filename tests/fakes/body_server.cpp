/*
 * Answers HTTP requests on a loopback port with generated bodies: playlists cut short at a chosen
 * point, a movie catalogue behind a panel-style API, and sized or endless streams. One thread
 * accepts connections and starts a thread per client, where serve() reads the request line and
 * picks the answer from its path. The client threads share m_stop, which ends the streaming loop,
 * m_sent, which adds up body bytes handed to the socket, and m_movieList, which serveMovieList()
 * must fill before a client asks for it.
 */
#include "body_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>

BodyServer::BodyServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listener, 8);
    // Binding left the port at 0, so the kernel chose a free one; it has to be read back for
    // url(). The socket already listens before the thread starts, so a client may connect as soon
    // as the constructor returns.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { accepting(); });
}

BodyServer::~BodyServer()
{
    // The order matters: the flag stops streaming loops, shutting down the listener wakes the
    // blocked accept(), and joining the accepting thread first means m_clients can no longer grow
    // while its threads are joined.
    m_stop = true;
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_thread.join();
    for (std::thread &t : m_clients)
        t.join();
}

QUrl BodyServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void BodyServer::accepting()
{
    while (!m_stop) {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        m_clients.emplace_back([this, client] { serve(client); });
    }
}

QByteArray BodyServer::playlistText(qint64 bytes)
{
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "#EXTINF:-1 group-title=\"News\",Channel " + QByteArray::number(i) + "\nhttp://h.example/live/u/p/"
                + QByteArray::number(i) + ".ts\n";
    // Cuts to exactly `bytes`, usually in the middle of an entry. The text depends on nothing but
    // the size, so a test can rebuild what a /cut/ request was made from.
    text.truncate(bytes);
    return text;
}

namespace {

QByteArray gzipped(QByteArrayView data)
{
    z_stream z{};
    // 15 is the largest window and the added 16 asks zlib for a gzip wrapper instead of its own.
    // The buffer is sized from deflateBound(), so one deflate() call with Z_FINISH takes the whole
    // input.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

bool sendAll(int client, QByteArrayView bytes)
{
    // send() may take part of the data, so the loop goes on with the rest. MSG_NOSIGNAL turns a
    // reader that hung up into an error return instead of a SIGPIPE that would end the process.
    while (!bytes.isEmpty()) {
        const ssize_t w = ::send(client, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        bytes = bytes.sliced(w);
    }
    return true;
}

} // namespace

void BodyServer::serveCut(int client, const QList<QByteArray> &parts)
{
    // parts: "", "cut", framing, bytes, permille, close
    const QByteArray framing = parts.value(2);
    const QByteArray text = playlistText(parts.value(3).toLongLong());
    const qint64 permille = parts.value(4).toLongLong();
    const QByteArray close = parts.value(5);
    const bool gzip = framing.startsWith("gzip-");
    const QByteArray payload = gzip ? gzipped(text) : text;
    const bool chunked = framing.endsWith("chunked");
    // "unsized" also ends with "sized", hence the second test. An unsized body has no length and
    // no chunks, so its framing marks the end just by the connection closing.
    const bool sized = framing.endsWith("sized") && !framing.endsWith("unsized");

    QByteArray wire;
    qint64 lastCut = payload.size() - 1; // the last byte is what a cut always keeps back
    if (chunked) {
        // Chunks of uneven sizes, so cuts land in sizes, data and line ends alike.
        quint32 state = quint32(text.size()) * 2654435761U + 1;
        // The sizes come from a generator seeded with the text size, so the same request is
        // chunked the same way each time. A chunk holds 1 to 3000 bytes, the last one whatever
        // remains.
        for (qint64 from = 0; from < payload.size();) {
            state = state * 1664525U + 1013904223U;
            const qint64 n = std::min<qint64>(payload.size() - from, 1 + (state >> 8) % 3000);
            wire += QByteArray::number(n, 16) + "\r\n" + payload.mid(from, n) + "\r\n";
            from += n;
        }
        lastCut = wire.size(); // everything but the last chunk
        wire += "0\r\n\r\n";
    } else {
        wire = payload;
    }
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: audio/x-mpegurl\r\n";
    if (gzip)
        head += "Content-Encoding: gzip\r\n";
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (sized)
        head += "Content-Length: " + QByteArray::number(payload.size()) + "\r\n";
    else
        head += "Connection: close\r\n";
    head += "\r\n";
    // A negative permille sends everything. Otherwise it is a share of lastCut, so even 1000
    // leaves the body unfinished: a sized payload of 1001 bytes has lastCut 1000, giving 500 bytes
    // at permille 500 and 1000 at permille 1000. The headers still announce the full length. The
    // max() covers an empty payload, where lastCut is -1.
    const qint64 keep = permille < 0 ? wire.size() : std::max<qint64>(0, lastCut) * std::min<qint64>(permille, 1000) / 1000;
    if (sendAll(client, head) && sendAll(client, QByteArrayView(wire).first(keep)))
        m_sent += keep;
    if (close == "rst") {
        // Lingering with a zero timeout makes close() reset the connection instead of ending it in
        // order, so the reader sees an error rather than an end of data.
        const linger reset{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    } else if (close == "half") {
        ::shutdown(client, SHUT_WR);
        // Until the reader hangs up (bounded, so a reader that never does cannot hold the server).
        const timeval limit{10, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char sink[1024];
        while (::recv(client, sink, sizeof sink, 0) > 0) {
        }
    }
    ::close(client);
}

qint64 BodyServer::serveMovieList(qint64 bytes)
{
    QByteArray list;
    list.reserve(bytes + 512);
    list += '[';
    qint64 count = 0;
    // An entry is shorter than the 400 bytes held back, so the closing bracket still fits within
    // `bytes`; up to 401 bytes the list is just "[]". The count returned is what a reader should
    // find.
    while (list.size() < bytes - 400) {
        const QByteArray id = QByteArray::number(100000 + count);
        const QByteArray n = QByteArray::number(count + 1);
        if (count > 0)
            list += ',';
        // The j delimiter is needed because the text itself contains )" after the year. Entry 41,
        // counted from 0, gets num 42, stream_id 100041, rating 1.5 and category 2; categories run
        // from 1 to 40, matching those servePanel() lists.
        list += R"({"num":)" + n + R"(,"name":"Movie )" + n + R"j( (2021)","stream_type":"movie","stream_id":)j"
                + id + R"(,"stream_icon":"https://img.example.org/t/p/w600/)" + id
                + R"(.jpg","rating":")" + QByteArray::number(count % 10) + R"(.5","rating_5based":4,"added":"1700000000",)"
                + R"("is_adult":0,"category_id":")" + QByteArray::number(count % 40 + 1)
                + R"(","container_extension":"mkv","custom_sid":"","direct_source":""})";
        ++count;
    }
    list += ']';
    m_movieList = std::move(list);
    return count;
}

void BodyServer::servePanel(int client, const QByteArray &path)
{
    QByteArray body = "[]";
    if (path.contains("action=get_vod_streams")) {
        // A null body, as opposed to an empty one, stands for m_movieList, which is then sent
        // through a view without copying it. Actions not handled here keep the "[]" set above.
        body = QByteArray();
    } else if (path.contains("action=get_vod_categories")) {
        body = "[";
        for (int i = 1; i <= 40; ++i)
            body += QByteArray(i > 1 ? "," : "") + R"({"category_id":")" + QByteArray::number(i) + R"(","category_name":"Films )"
                    + QByteArray::number(i) + R"(","parent_id":0})";
        body += "]";
    } else if (!path.contains("action=")) {
        body = R"({"user_info":{"auth":1,"status":"Active","exp_date":null,"max_connections":"1"},"server_info":{}})";
    }
    const QByteArrayView payload = body.isNull() ? QByteArrayView(m_movieList) : QByteArrayView(body);
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                            + QByteArray::number(payload.size()) + "\r\n\r\n";
    if (sendAll(client, head) && sendAll(client, payload))
        m_sent += payload.size();
    ::close(client);
}

void BodyServer::serve(int client)
{
    char request[4096];
    const ssize_t got = ::recv(client, request, sizeof request - 1, 0);
    // "GET /sized/5000 HTTP/1.1" yields the path "/sized/5000". A failed read leaves the path
    // empty, which falls through to a response without a body.
    const QByteArray line = got > 0 ? QByteArray(request, int(got)).split('\n').first() : QByteArray();
    const QList<QByteArray> parts = line.split(' ');
    const QByteArray path = parts.size() > 1 ? parts[1] : QByteArray();
    if (path.startsWith("/cut/")) {
        serveCut(client, path.split('/'));
        return;
    }
    if (path.startsWith("/player_api.php") || path.startsWith("/get.php")) {
        if (path.startsWith("/get.php")) {
            // No export: the account is read through its API.
            sendAll(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            ::close(client);
            return;
        }
        servePanel(client, path);
        return;
    }
    const bool endless = path == "/endless";
    const bool sized = path.startsWith("/sized/");
    // The number after the last slash is the body size; text that is no number gives 0. For
    // "/endless" the value is not used.
    const qint64 total = path.mid(path.lastIndexOf('/') + 1).toLongLong();
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
    if (sized)
        head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    head += "\r\n";
    ::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
    // Catalogue-like bytes, so a reader that looks at them sees a plausible list.
    QByteArray block;
    while (block.size() < 64 * 1024)
        block += R"({"stream_id":123456,"name":"Film","category_id":"1"},)";
    qint64 sent = 0;
    // m_stop is looked at between sends so that the destructor can join this thread. send() may
    // take fewer than n bytes, and counting w keeps a finished body at exactly `total`. Here
    // m_sent grows while the body is under way, whereas the other answers add to it once their
    // whole body is sent.
    while (!m_stop && (endless || sent < total)) {
        const qint64 n = endless ? block.size() : std::min<qint64>(block.size(), total - sent);
        const ssize_t w = ::send(client, block.constData(), size_t(n), MSG_NOSIGNAL);
        if (w <= 0)
            break;
        sent += w;
        m_sent += w;
    }
    ::close(client);
}
