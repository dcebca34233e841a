#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

// What playback asks of a media engine, and what the player screen reads of it. MpvPlayer is
// the real one; tests drive a scripted one, so the playback rules and the screen run without the
// engine's threads, decoders or real time.
class PlayerEngine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The media engine is created by the application")

    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY tracksChanged)

public:
    using QObject::QObject;
    ~PlayerEngine() override = default;

    virtual double position() const = 0;
    virtual double duration() const = 0;
    // Loaded and not paused.
    virtual bool playing() const = 0;
    // Tracks as the engine lists them: maps with "type" ("video", "audio", "sub"), "id",
    // "lang", "title", "selected" and, for video, "width" and "height".
    virtual QVariantList tracks() const = 0;
    // Counts setTrack calls, so an automatic choice can tell that someone chose since.
    virtual int trackChoices() const = 0;

    // Opens url, replacing what plays, sending the header fields of `httpHeaders` (stored form,
    // stream_headers.h) with its requests. True once it is loaded; false when it fails, is
    // stopped or replaced first.
    virtual QCoro::Task<bool> open(QString url, QString httpHeaders) = 0;
    QCoro::Task<bool> open(QString url) { return open(std::move(url), QString()); }
    // Whether a file is loaded (playing or paused).
    virtual bool loaded() const = 0;
    // Completes once nothing plays.
    virtual QCoro::Task<> stop() = 0;

    Q_INVOKABLE virtual void setVolume(double volume) = 0; // 0..100
    Q_INVOKABLE virtual void seekAbsolute(double seconds) = 0;
    Q_INVOKABLE virtual void cyclePause() = 0;
    Q_INVOKABLE virtual void setPaused(bool paused) = 0;
    // type: "video", "audio" or "sub"; id: a track id, or "no" / "auto".
    Q_INVOKABLE virtual void setTrack(const QString &type, const QVariant &id) = 0;
    // Hardware decoding: "auto" or "no".
    Q_INVOKABLE virtual void setHwdec(const QString &mode) = 0;

Q_SIGNALS:
    void positionChanged();
    void durationChanged();
    void playingChanged();
    void tracksChanged();
    // A loaded file ended; eof is true when it played to its end.
    void completed(bool eof);
    void error(const QString &message);
};
