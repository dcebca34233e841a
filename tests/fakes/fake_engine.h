#pragma once

#include "player_engine.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <qcoro/qcorotimer.h>

#include <chrono>

// A scripted media engine: open() answers as told, and the test plays the part of the media
// (its duration, tracks, errors and end) by calling the methods below.
class FakeEngine : public PlayerEngine {
    Q_OBJECT

public:
    using PlayerEngine::PlayerEngine;

    // --- the script
    bool opens = true;                      // what open() answers
    std::chrono::milliseconds openDelay{0}; // how long it takes to answer
    // A failed open reports an error as well, as the real engine does.
    bool errorOnFailedOpen = true;

    void setPosition(double seconds)
    {
        m_position = seconds;
        emit positionChanged();
    }
    void setDuration(double seconds)
    {
        m_duration = seconds;
        emit durationChanged();
    }
    void setTracks(const QVariantList &tracks)
    {
        m_tracks = tracks;
        emit tracksChanged();
    }
    // The file ends, as the real engine tells it: unloaded first, then completed.
    void finish(bool eof)
    {
        setLoaded(false);
        emit completed(eof);
    }
    // A fatal error: the file ends, then the engine tells why.
    void fail(const QString &message)
    {
        setLoaded(false);
        emit error(message);
    }
    // An error the file survives (a damaged packet, no sound device): it goes on playing.
    void warn(const QString &message) { emit error(message); }

    // --- what was asked of it
    // Every request in order: "open:<url>", "stop", "seek:<s>", "pause", "paused:<0|1>",
    // "track:<type>:<id>", "volume:<v>", "hwdec:<mode>".
    QStringList calls;
    QStringList opened;
    QStringList openedHeaders; // the header fields of each open, in the same order
    QList<double> seeks;
    QList<QPair<QString, QVariant>> trackSets;
    double volume = -1;
    bool paused = false;
    int pauseToggles = 0;
    int stops = 0;
    QString hwdec;

    double position() const override { return m_position; }
    double duration() const override { return m_duration; }
    bool playing() const override { return m_loaded && !paused; }
    bool loaded() const override { return m_loaded; }
    QVariantList tracks() const override { return m_tracks; }
    int trackChoices() const override { return int(trackSets.size()); }

    using PlayerEngine::open;
    QCoro::Task<bool> open(QString url, QString httpHeaders) override
    {
        opened << url;
        openedHeaders << httpHeaders;
        calls << QStringLiteral("open:") + url;
        if (openDelay.count() > 0) {
            auto sleeping = QCoro::sleepFor(openDelay); // named: GCC 12 and awaited temporaries
            co_await sleeping;
        }
        if (!opens && errorOnFailedOpen)
            emit error(QStringLiteral("cannot open ") + url);
        setLoaded(opens);
        co_return opens;
    }
    QCoro::Task<> stop() override
    {
        ++stops;
        calls << QStringLiteral("stop");
        setLoaded(false);
        co_return;
    }
    void setVolume(double v) override
    {
        volume = v;
        calls << QStringLiteral("volume:%1").arg(v);
    }
    void seekAbsolute(double seconds) override
    {
        seeks << seconds;
        calls << QStringLiteral("seek:%1").arg(seconds);
        setPosition(seconds);
    }
    void cyclePause() override
    {
        paused = !paused;
        ++pauseToggles;
        calls << QStringLiteral("pause");
        emit playingChanged();
    }
    void setPaused(bool p) override
    {
        paused = p;
        calls << QStringLiteral("paused:%1").arg(int(p));
        emit playingChanged();
    }
    void setTrack(const QString &type, const QVariant &id) override
    {
        trackSets.append({type, id});
        calls << QStringLiteral("track:%1:%2").arg(type, id.toString());
    }
    void setHwdec(const QString &mode) override
    {
        hwdec = mode;
        calls << QStringLiteral("hwdec:") + mode;
    }

private:
    void setLoaded(bool loaded)
    {
        if (m_loaded == loaded)
            return;
        m_loaded = loaded;
        emit playingChanged();
    }

    bool m_loaded = false;
    double m_position = 0;
    double m_duration = 0;
    QVariantList m_tracks;
};
