/*
 * Defines the logging categories and the filters that mask account data in text bound for a log.
 * redacted finds the URLs in free text and passes each through redactedUrl, which masks user-info,
 * path segments, query values and the fragment in turn; text between URLs is copied as it is.
 * currentError sends an exception's message down the same path.
 */
#include "logging.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#include <exception>

// QtFatalMsg as the lowest enabled level: nothing is printed unless a logging rule asks for it.
Q_LOGGING_CATEGORY(lcDb, "zavora.db", QtFatalMsg)
Q_LOGGING_CATEGORY(lcHttp, "zavora.http", QtFatalMsg)
Q_LOGGING_CATEGORY(lcXtream, "zavora.xtream", QtFatalMsg)
Q_LOGGING_CATEGORY(lcM3u, "zavora.m3u", QtFatalMsg)
Q_LOGGING_CATEGORY(lcTmdb, "zavora.tmdb", QtFatalMsg)
Q_LOGGING_CATEGORY(lcPlayer, "zavora.player", QtFatalMsg)
Q_LOGGING_CATEGORY(lcPlayback, "zavora.playback", QtFatalMsg)
Q_LOGGING_CATEGORY(lcLoader, "zavora.loader", QtFatalMsg)
Q_LOGGING_CATEGORY(lcDownload, "zavora.download", QtFatalMsg)
Q_LOGGING_CATEGORY(lcDiscovery, "zavora.discovery", QtFatalMsg)
Q_LOGGING_CATEGORY(lcGuide, "zavora.guide", QtFatalMsg)

namespace logging {

namespace {

const QString kMask = QStringLiteral("***");

bool isCredentialKey(const QString &key)
{
    static const QStringList names = {
        QStringLiteral("username"),
        QStringLiteral("user"),
        QStringLiteral("password"),
        QStringLiteral("pass"),
        QStringLiteral("pwd"),
        QStringLiteral("token"),
        QStringLiteral("access_token"),
        QStringLiteral("api_key"),
        QStringLiteral("apikey"),
        QStringLiteral("key"),
        QStringLiteral("secret"),
        QStringLiteral("auth"),
    };
    // The whole key must match, ignoring case: Token counts, mytoken does not.
    return names.contains(key, Qt::CaseInsensitive);
}

// Xtream stream paths carry the account as the two segments after the kind:
// /live/USER/PASS/1.ts, /movie/USER/PASS/2.mkv, /series/USER/PASS/3.mp4, /timeshift/USER/PASS/...
QString redactedPath(const QString &path)
{
    QStringList segments = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 2 < segments.size(); ++i) {
        const QString &kind = segments.at(i);
        if (kind == QLatin1String("live") || kind == QLatin1String("movie") || kind == QLatin1String("series")
            || kind == QLatin1String("timeshift")) {
            segments[i + 1] = kMask;
            segments[i + 2] = kMask;
            break;
        }
    }
    return segments.join(QLatin1Char('/'));
}

} // namespace

QString redactedUrl(const QUrl &url)
{
    if (!url.isValid())
        return QStringLiteral("<invalid url>");
    QUrl out = url;
    if (!out.userInfo().isEmpty())
        out.setUserInfo(kMask);
    // Splitting the encoded path keeps an escaped slash (%2F) inside its segment, so it cannot
    // shift which segments get masked.
    out.setPath(redactedPath(out.path(QUrl::FullyEncoded)), QUrl::TolerantMode);
    if (out.hasQuery()) {
        QUrlQuery query(out);
        QList<std::pair<QString, QString>> items = query.queryItems(QUrl::FullyEncoded);
        for (auto &[key, value] : items) {
            // The key is decoded only for the comparison, so pass%77ord is recognised as password.
            if (isCredentialKey(QUrl::fromPercentEncoding(key.toUtf8())))
                value = kMask;
        }
        query.setQueryItems(items);
        out.setQuery(query);
    }
    // A fragment can carry a token (implicit OAuth answers do); nothing here needs it.
    if (out.hasFragment())
        out.setFragment(kMask);
    return out.toString(QUrl::FullyEncoded);
}

QString redacted(const QString &text)
{
    // Matches any scheme followed by ://, not only http, and ends the URL at whitespace, a quote
    // or an angle bracket.
    static const QRegularExpression urls(QStringLiteral(R"(\b[a-zA-Z][a-zA-Z0-9+.-]*://[^\s"'<>]+)"));
    QString out;
    qsizetype last = 0;
    for (auto it = urls.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += redactedUrl(QUrl(m.captured(), QUrl::TolerantMode));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString currentError()
{
    try {
        // Rethrows the exception being handled so that its type can be told apart here; with none
        // in flight, this ends in std::terminate.
        throw;
    } catch (const std::exception &e) {
        return redacted(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace logging
