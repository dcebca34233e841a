#pragma once

#include "database_service.h"
#include "loading_steps.h"
#include "stream_model.h"
#include "xtream_service.h"

#include <QObject>
#include <QThreadPool>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

class CatalogueBrowser;
class Discovery;
class ServerManager;

// The full movie and series lists of an Xtream account, downloaded behind the screen after the
// start: decoded on a worker thread, saved in portions, with the open lists and the dashboard
// rows re-read after each portion.
class BackgroundDownload : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The background download belongs to AppProvider")

    // "idle", "loading" or "done" per type.
    Q_PROPERTY(QString movieLoadState READ movieLoadState NOTIFY progressChanged)
    Q_PROPERTY(QString seriesLoadState READ seriesLoadState NOTIFY progressChanged)
    Q_PROPERTY(int bgMovieSaved READ bgMovieSaved NOTIFY progressChanged)
    Q_PROPERTY(int bgMovieTotal READ bgMovieTotal NOTIFY progressChanged)
    Q_PROPERTY(int bgSeriesSaved READ bgSeriesSaved NOTIFY progressChanged)
    Q_PROPERTY(int bgSeriesTotal READ bgSeriesTotal NOTIFY progressChanged)
    // 0..100, or undefined when nothing is measurable.
    Q_PROPERTY(QVariant bgPercent READ bgPercentValue NOTIFY progressChanged)
    // A pass over the lists is under way: waiting to start, downloading, or resting between
    // types. Its end is the point after which the download changes no list.
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)

public:
    struct Parts {
        DatabaseService *database = nullptr;
        ServerManager *servers = nullptr;
        CatalogueBrowser *catalogue = nullptr;
        Discovery *discovery = nullptr;
        loading::FlowGate *gate = nullptr;
    };
    explicit BackgroundDownload(const Parts &parts, QObject *parent = nullptr);
    // A running list download gives up at once, so the worker does not hold up the exit.
    ~BackgroundDownload() override;

    void setTimings(const loading::CatalogueTimings &t) { m_timings = t; }

    QString movieLoadState() const { return m_movie.state; }
    QString seriesLoadState() const { return m_series.state; }
    int bgMovieSaved() const { return m_movie.saved; }
    int bgMovieTotal() const { return m_movie.total; }
    int bgSeriesSaved() const { return m_series.saved; }
    int bgSeriesTotal() const { return m_series.total; }
    // Overall progress of the running downloads, 0..100; nullopt when nothing is measurable.
    std::optional<int> bgPercent() const;
    QVariant bgPercentValue() const;
    bool isRunning() const { return m_running; }

    // What one full-list download hands to its worker: copied there, shared with nothing.
    struct BackgroundRequest {
        QString url;
        HttpHeaders headers;
        QString host;
        QString username;
        QString password;
        xtream::CategoryMap catMap;
        QString kind; // "movie" or "series"
        std::chrono::milliseconds timeout{120'000};
        // Entries kept of the list (all when negative); the rest are dropped on the worker.
        qsizetype keep = -1;
        // Set when the download goes away, so a worker never outlives the program's end.
        std::shared_ptr<std::atomic_bool> cancelled;
    };
    // The worker's answer: entries in server order, already in record form.
    struct BackgroundAnswer {
        StreamList entries;
        qsizetype total = 0;    // elements of the server's array
        bool wholeList = false; // the array was read to its end
    };
    // Runs on the worker: downloads and decodes one list. Never throws.
    static BackgroundAnswer _fetchAndParseStreams(BackgroundRequest message);

    // Stores the first entries of "movie" or "series" (first start only).
    QCoro::Task<> _preloadSample(QString type);
    // Full movie list, then the series list, after a short delay.
    QCoro::Task<> _loadBackgroundContent();
    // Downloads and stores one type in portions, with progress.
    QCoro::Task<> _downloadAndSaveType(QString url, QString categoriesAction, QString type);

    static constexpr int portionSize = 300;
    static constexpr int sampleSize = 500;

signals:
    void progressChanged();
    void runningChanged();

private:
    struct TypeProgress {
        QString state = QStringLiteral("idle");
        int saved = 0;
        int total = 0;
    };
    TypeProgress &progressOf(const QString &type);
    void settle(const QString &type, const QString &state);
    void setRunning(bool running);

    DatabaseService *m_db;
    ServerManager *m_servers;
    CatalogueBrowser *m_catalogue;
    Discovery *m_discovery;
    loading::FlowGate *m_gate;
    loading::CatalogueTimings m_timings;
    TypeProgress m_movie;
    TypeProgress m_series;
    bool m_running = false;
    std::shared_ptr<std::atomic_bool> m_workerCancelled = std::make_shared<std::atomic_bool>(false);
    std::unique_ptr<QThreadPool> m_worker = std::make_unique<QThreadPool>();
};
