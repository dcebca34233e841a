#pragma once

#include "guide_rules.h"
#include "http_client.h"
#include "stream_model.h"

#include <QString>
#include <QStringView>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// What a playlist says about its guide: the header's guide addresses and, per live entry, its
// guide id and catch-up.
struct M3uGuideHints {
    QStringList guideUrls;
    QList<GuideChannel> channels;
};

// Turns an M3U playlist into catalogue entries. Keeps no state between calls.
class M3uService {
public:
    struct Options {
        std::chrono::milliseconds timeout{45000};         // the playlist request
        std::chrono::milliseconds redirectTimeout{30000}; // the plain GET after a 301/302
        // Redirects the client follows by itself; a 301/302 it refuses (https to http) reaches the
        // manual step. Tests turn following off to reach that step over plain http.
        RedirectPolicy redirects = RedirectPolicy::Follow;
    };

    // What the user set on one playlist: the user agent its requests go with (the list's and,
    // where a channel names none, the channels') and the encoding forced on its text.
    struct ListOptions {
        QString userAgent; // empty: the usual one
        QString encoding;  // empty: the declared charset, else decided from the bytes
    };

    explicit M3uService(HttpClient *http = nullptr);
    M3uService(HttpClient *http, Options options);

    // Fetches and parses a playlist; an empty list on any failure. Decoding and parsing run on a
    // pool thread; the entries come back in file order.
    QCoro::Task<StreamList> parseFromUrl(QString link, ListOptions list = {});

    // Parses playlist text; entries in file order. Both parsers drop every U+FEFF at the start
    // of the text and at the start of a value (name, group, logo); one elsewhere is text.
    static StreamList parseContent(const QString &content, M3uGuideHints *hints = nullptr);
    // Decodes a body under decodeBody's charset rule and parses it, without first widening
    // UTF-8 to a UTF-16 copy of the whole text. Safe on any thread. A forced encoding the platform
    // knows wins over the declared one.
    static StreamList parseBytes(const QByteArray &body, QByteArrayView declaredCharset = {},
                                 M3uGuideHints *hints = nullptr);

    // Told, on the caller's thread, the guide hints of every playlist parseFromUrl fetched.
    using GuideHintsSink = std::function<void(const QString &link, M3uGuideHints hints)>;
    void setGuideHintsSink(GuideHintsSink sink) { m_guideHints = std::move(sink); }

    // "live", "movie" or "series" from a group and a title.
    static QString _detectStreamType(const QString &group, const QString &name);
    // Value of name="..." (or name='...') in an #EXTINF line; the name is matched ignoring ASCII
    // case and anywhere in the line. Absent when there is none; an empty value is a value.
    static std::optional<QString> _extractAttribute(QStringView line, QStringView name);

private:
    HttpClient *m_http;
    Options m_options;
    GuideHintsSink m_guideHints;
};
