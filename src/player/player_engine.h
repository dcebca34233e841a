#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <qcoro/qcorotask.h>

// What playback asks of a media engine. MpvPlayer is the real one; tests drive a scripted one,
// so the playback rules run without the engine's threads, decoders or real time.
class PlayerEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~PlayerEngine() override = default;

    virtual double position() const = 0;
    virtual double duration() const = 0;
    // Tracks as the engine lists them: maps with "type" ("video", "audio", "sub"), "id",
    // "lang", "title", "selected" and, for video, "width" and "height".
    virtual QVariantList tracks() const = 0;
    // Counts setTrack calls, so an automatic choice can tell that someone chose since.
    virtual int trackChoices() const = 0;

    // Opens url, replacing what plays. True once it is loaded; false when it fails, is stopped
    // or replaced first.
    virtual QCoro::Task<bool> open(QString url) = 0;
    // Completes once nothing plays.
    virtual QCoro::Task<> stop() = 0;

    virtual void setVolume(double volume) = 0; // 0..100
    virtual void seekAbsolute(double seconds) = 0;
    virtual void cyclePause() = 0;
    virtual void setPaused(bool paused) = 0;
    // type: "video", "audio" or "sub"; id: a track id, or "no" / "auto".
    virtual void setTrack(const QString &type, const QVariant &id) = 0;
    // Hardware decoding: "auto" or "no".
    virtual void setHwdec(const QString &mode) = 0;

Q_SIGNALS:
    void durationChanged();
    // A loaded file ended; eof is true when it played to its end.
    void completed(bool eof);
    void error(const QString &message);
};
