#pragma once

#include "guide_fetch.h"
#include "guide_rules.h"
#include "m3u_service.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class GuideDatabase;
class HttpClient;
class ServerManager;

// The programme guide of the active playlist: where it comes from (the panel's xmltv.php, the
// playlist header's guide links, the panel's short EPG for a channel before the guide arrives),
// its refresh (at start, then when older than the refresh interval, off the UI thread), what is
// on now and next, the programmes of a time span, and the archive address of a past programme.
// The guide file is read and written on a thread of its own: what QML asks of it answers from
// what was read, and a read of what is missing is queued (in batches) and announced when done.
class Guide : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The guide belongs to AppProvider")

    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Of the source being read: 0..1, or -1 when its size is unknown.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // Changes when the guide changes and every minute (what is on moves on).
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(bool available READ available NOTIFY revisionChanged)
    // Changes when now and next of more channels (or the programmes of more rows) were read.
    Q_PROPERTY(int nowRevision READ nowRevision NOTIFY nowNextChanged)
    Q_PROPERTY(int programmesRevision READ programmesRevision NOTIFY programmesChanged)

public:
    struct Parts {
        ServerManager *servers = nullptr;
        HttpClient *http = nullptr;
        QString databasePath;
    };
    explicit Guide(const Parts &parts, QObject *parent = nullptr);
    ~Guide() override;

    bool busy() const { return m_busy; }
    double progress() const { return m_progress; }
    int revision() const { return m_revision; }
    int nowRevision() const { return m_nowRevision; }
    int programmesRevision() const { return m_programmesRevision; }
    bool available() const { return !m_map.isEmpty() || !m_short.isEmpty(); }

    // {title, description, start, stop, startText, stopText, progress (0..1), nextTitle,
    // nextStart, nextStartText}; empty when the guide knows nothing of the channel now. Answers
    // what was read; a channel not read yet (or since the guide changed) is read in the next
    // batch, and nowNextChanged follows.
    Q_INVOKABLE QVariantMap nowNext(const QString &streamId);
    // The programmes of a channel that overlap [from, to) (seconds, UTC), each as above plus
    // "past", "live" and "archive" (it can be played back). Answers like nowNext;
    // programmesChanged follows a read.
    Q_INVOKABLE QVariantList programmes(const QString &streamId, qint64 from, qint64 to);
    // The same, read from the file now.
    QCoro::Task<QVariantMap> readNowNext(QString streamId);
    QCoro::Task<QVariantList> readProgrammes(QString streamId, qint64 from, qint64 to);
    // Ends once every read and write queued before it is done.
    QCoro::Task<> settled();
    // Whether the channel's past can be played, and the address of a past programme ("" when
    // it cannot: no archive, outside the window, or not over yet).
    Q_INVOKABLE bool hasArchive(const QString &streamId) const;
    Q_INVOKABLE QString archiveUrl(const QString &streamId, qint64 start, qint64 stop) const;
    // Reads the guide again now, whatever its age.
    Q_INVOKABLE void refresh();
    // Asks the panel for a quick now and next of one channel when the guide has none yet.
    Q_INVOKABLE void requestShortEpg(const QString &streamId);

    // Refreshes when the guide is older than the interval or belongs to another playlist.
    void refreshIfStale();
    // Reads the stored guide's channels again (after another writer changed the file).
    void reload();
    // What a parsed playlist said about its guide (the loader's M3U parses).
    void takeM3uHints(const QString &link, M3uGuideHints hints);

    // Seconds since 1970 UTC by the guide's clock (tests set it).
    Q_INVOKABLE qint64 now() const { return m_clock(); }
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    void setRefreshInterval(std::chrono::seconds interval) { m_interval = interval; }
    void setStallTimeout(std::chrono::milliseconds t) { m_stallTimeout = t; }
    // Off until start-up has finished: then a stale guide is refreshed, at once and each minute.
    void setAutoRefresh(bool on) { m_auto = on; }

signals:
    void busyChanged();
    void progressChanged();
    void revisionChanged();
    // One refresh ended (tests and the chip).
    void refreshed(int complete, int failed, qint64 programmes);
    // The panel's live list was read: its channels (by panel id) and those of the catalogue
    // loaded through its M3U export (by catalogue id), with what the panel says of each.
    void panelChannelsRead(const QList<GuideChannel> &channels);
    void nowNextChanged();
    void programmesChanged();
    // Now and next of these channels were read (the list models' rows follow).
    void nowNextRead(const QStringList &streamIds);

private:
    QCoro::Task<> run(bool force);
    QCoro::Task<> finish(GuideResult result);
    QCoro::Task<> loadIndex();
    QCoro::Task<> reloadAndBump();
    QCoro::Task<> readNowBatches();
    QCoro::Task<> readProgrammesInto(QString cacheKey, QString streamId, qint64 from, qint64 to);
    void writeMeta(const QString &key, const QString &value);
    void wantNow(const QString &streamId);
    QVariantMap nowEntry(const QString &streamId, QList<GuideProgramme> found, qint64 t) const;
    void bump();
    void setBusy(bool busy);
    QVariantMap entryOf(const GuideProgramme &p, const QString &streamId) const;
    QString sourceId() const;

    ServerManager *m_servers;
    HttpClient *m_http;
    QString m_path;
    std::unique_ptr<GuideDatabase> m_db;
    GuideFetcher m_fetcher;
    QTimer m_minute;
    std::function<qint64()> m_clock;
    std::chrono::seconds m_interval{4 * 3600};
    std::chrono::milliseconds m_stallTimeout{60000};

    QHash<QString, GuideChannel> m_channels;       // stream id -> what the guide knows of it
    QHash<QString, QString> m_map;                 // stream id -> guide channel key
    QHash<QString, QList<GuideProgramme>> m_short; // stream id -> short EPG answer
    QHash<QString, QVariantMap> m_nowCache;        // stream id -> nowNext as last read
    QSet<QString> m_nowWanted;                     // stream ids queued or being read
    QStringList m_nowQueue;                        // stream ids queued, in order
    bool m_nowReading = false;
    bool m_nowScheduled = false;
    QHash<QString, QVariantList> m_programmesCache; // "id|from|to" -> programmes as last read
    QSet<QString> m_programmesWanted;
    QString m_hintsLink;
    M3uGuideHints m_hints;
    qint64 m_panelOffset = 0;
    bool m_auto = false;
    bool m_checking = false; // a refresh is looking at the stored guide's age
    bool m_busy = false;
    double m_progress = -1;
    int m_revision = 0;
    int m_nowRevision = 0;
    int m_programmesRevision = 0;
};
