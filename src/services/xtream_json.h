#pragma once

#include "stream_model.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <utility>

// Everything about an Xtream Codes account that needs no network: its URLs and the decoding of
// the player API's answers. Pure functions, safe on any thread; the big lists are decoded with
// simdjson and every answer is treated as hostile (wrong kinds, missing keys, bad UTF-8, cut-off
// bodies).
namespace xtream {

enum class EntryKind { Live,
                       Movie,
                       Series };

// "live", "movie", "series".
QString kindName(EntryKind kind);
std::optional<EntryKind> kindFromName(QStringView name);
// "get_live_categories" / "get_vod_categories" / "get_series_categories".
QString categoriesAction(EntryKind kind);
// "get_live_streams" / "get_vod_streams" / "get_series".
QString streamsAction(EntryKind kind);

// The URLs of one account. The host is kept as entered (scheme, host, port, any path) minus
// surrounding blanks and trailing slashes, so "http://h:8080/" does not give "//player_api.php".
// User name, password and ids are percent-encoded as query values and as path segments:
// letters, digits and "-._~" pass unchanged, so plain accounts give exactly the concatenated
// URLs servers expect, while "&", "#", "/", "?", "%", "+" or blanks cannot change the URL's
// meaning.
class Account {
public:
    Account() = default;
    Account(const QString &host, const QString &username, const QString &password);

    const QString &host() const { return m_host; }
    const QString &username() const { return m_username; }
    const QString &password() const { return m_password; }

    // host + "/player_api.php?username=" + user + "&password=" + pass
    QString baseUrl() const;
    // baseUrl + "&action=" + action
    QString actionUrl(const QString &action) const;
    // baseUrl + "&action=get_series_info&series_id=" + the bare id ("series_5" asks for 5)
    QString seriesInfoUrl(const QString &seriesId) const;
    // host + "/get.php?username=" + user + "&password=" + pass + "&type=m3u_plus&output=ts"
    QString m3uUrl() const;
    // host + "/live/" + user + "/" + pass + "/" + id + ".ts"
    QString liveUrl(const QString &streamId) const;
    // host + "/movie/" + user + "/" + pass + "/" + id + "." + extension ("mp4" when empty)
    QString movieUrl(const QString &streamId, const QString &extension) const;
    // host + "/" + kind + "/" + user + "/" + pass + "/": what every playback URL starts with.
    QString playbackPrefix(QStringView kind) const;
    // host + "/xmltv.php?username=" + user + "&password=" + pass: the account's whole guide.
    QString xmltvUrl() const;
    // baseUrl + "&action=get_short_epg&stream_id=" + id + "&limit=" + limit
    QString shortEpgUrl(const QString &streamId, int limit) const;
    // host + "/timeshift/" + user + "/" + pass + "/" + minutes + "/" + start + "/" + id + ".ts",
    // `start` in the panel's local time as "YYYY-MM-DD:HH-MM" (made by guide_rules, so it is
    // put in as it is: the colon must stay).
    QString timeshiftUrl(const QString &streamId, const QString &start, int minutes) const;

    // One value as a query value or path segment (see above).
    static QString encode(const QString &value);

private:
    QString m_host;
    QString m_username;
    QString m_password;
    QString m_encodedUser;
    QString m_encodedPassword;
};

// Category id (as text) to name, in the server's order. Setting an id again keeps its place
// and takes the new name, like an insertion-ordered map.
class CategoryMap {
public:
    using Pair = std::pair<QString, QString>;

    void insert(const QString &id, const QString &name);
    // The name for an id, or nullopt when the map has no such id.
    std::optional<QString> name(const QString &id) const;
    bool contains(const QString &id) const { return m_index.contains(id); }

    const QList<Pair> &pairs() const { return m_pairs; }
    QStringList ids() const;
    QStringList names() const;
    qsizetype size() const { return m_pairs.size(); }
    bool isEmpty() const { return m_pairs.isEmpty(); }
    // id -> name, for messages copied to a worker.
    QVariantMap toVariantMap() const;

    bool operator==(const CategoryMap &other) const { return m_pairs == other.m_pairs; }

private:
    QList<Pair> m_pairs;
    QHash<QString, qsizetype> m_index;
};

// Categories answer: an array of {"category_id", "category_name"} objects. Ids may be numbers
// or text; a null name reads "Unknown". Elements without a usable id are skipped; a body that
// breaks off keeps the pairs read before the break; anything but an array gives an empty map.
CategoryMap decodeCategories(QByteArray body);

// The category name an entry gets when its "category_id" is not in the map.
QString fallbackCategory();

struct StreamDecode {
    StreamList entries;     // converted entries in server order
    qsizetype elements = 0; // array elements seen, good or bad
    qsizetype skipped = 0;  // elements that gave no entry
    bool complete = false;  // the whole array was read (false when the body broke off or was no array)
};

// Which keys give an entry its id and picture. Either: "stream_id", else "series_id"; and
// "stream_icon", else "cover". OwnKind (the full-list download): a movie's id is "stream_id",
// a series' id "series_id" and its picture "cover" only.
enum class Keys { Either,
                  OwnKind };

// Entries answer of one kind into records. An element that cannot be an entry (not an object,
// no usable id, a name that is an object, array or boolean) is skipped alone; a name that is a
// number is taken as its text (titles such as 1917 arrive as numbers from some panels). A body
// that breaks off keeps the entries before the break; a body that is not an array gives none.
// Series are stored under "series_" + their number (catalogue_ids.h).
StreamDecode decodeStreams(QByteArray body, EntryKind kind, const CategoryMap &categories,
                           const Account &account, Keys keys = Keys::Either);

// The same on bytes the caller keeps alive (a mapped file, say) that stay readable up to
// `readable` bytes; with at least paddingBytes() past the end they are read in place, not copied.
StreamDecode decodeStreams(const char *data, qsizetype size, qsizetype readable, EntryKind kind,
                           const CategoryMap &categories, const Account &account,
                           Keys keys = Keys::Either);
qsizetype paddingBytes();

// The same on a pool thread; the body is moved there and only records come back.
QFuture<StreamDecode> decodeStreamsInBackground(QByteArray body, EntryKind kind,
                                                CategoryMap categories, Account account);

// A body that is one JSON object (account check, series info), or nullopt.
std::optional<QJsonObject> decodeObject(const QByteArray &body);

} // namespace xtream
