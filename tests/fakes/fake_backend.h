#pragma once

#include "backend_client.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

// A fake of the cloud backend's REST interface on 127.0.0.1: the tables "playlists" and
// "user_data" under /rest/v1/, with the filters, inserts, upserts and deletes the player uses.
//
//   GET    /rest/v1/playlists?mac=eq.<id>&select=*        the device's rows
//   POST   /rest/v1/playlists                              insert one row (id assigned)
//   DELETE /rest/v1/playlists?id=eq.<n>                    delete by row id
//   DELETE /rest/v1/playlists?mac=eq.<id>&name=eq.<name>   delete the device's rows of a name
//   GET    /rest/v1/user_data?mac=eq.<id>&select=data      [{"data": ...}] or []
//   POST   /rest/v1/user_data                              upsert by mac with "Prefer:
//                                                          resolution=merge-duplicates", else
//                                                          409 when the device has a row
//
// Every request must carry "apikey: <key>" and "Authorization: Bearer <key>"; otherwise the
// answer is 401, as a real one gives. A table's answers can be replaced by a canned one (a
// status, a body that is not JSON, a delay past the client's time-out, silence) with fail().
// Rows may be put in by hand, hostile ones included (a name that is not text, an id of null).
class FakeBackend {
public:
    static inline const QString kKey = QStringLiteral("test-backend-key-0123456789");

    FakeBackend();
    ~FakeBackend();
    FakeBackend(const FakeBackend &) = delete;
    FakeBackend &operator=(const FakeBackend &) = delete;

    FakeServer &server() { return m_server; }
    QString base() const { return m_server.base(); }
    // A client of this backend signed with `key`.
    BackendClient client(const QString &key = kKey) const { return BackendClient(base(), key); }

    // playlists: rows as stored, in insertion order. addPlaylist assigns the id when the row
    // has none and returns the row as stored.
    QJsonObject addPlaylist(QJsonObject row);
    void setPlaylists(const QJsonArray &rows);
    QJsonArray playlists() const;
    // user_data: the device's stored snapshot ("data"), or nothing.
    std::optional<QJsonObject> userData(const QString &mac) const;
    void setUserData(const QString &mac, const QJsonObject &data);

    // Every request to the table answered with `response` from now on (nothing: normal again).
    void fail(const QString &table, std::optional<FakeResponse> response);

    // Requests to the table are carried out at once but answered only after `delay`.
    void delay(const QString &table, std::chrono::milliseconds delay);

    // Requests that reached a table (authorised or not), in order.
    QList<FakeRequest> requests(const QString &table) const;
    // Bodies of the accepted uploads to user_data, in order.
    QList<QByteArray> uploads() const;
    void clearRequests() { m_server.clearRequests(); }

    struct State;

private:
    FakeServer m_server;
    std::shared_ptr<State> m_state;
};
