#pragma once

#include <QString>
#include <QStringList>

// Makes small media files with ffmpeg at test time.
namespace MediaFactory {

struct ClipOptions {
    int width = 320;
    int height = 240;
    int fps = 25;
    double keyframeSeconds = 0.5; // short GOPs keep keyframe seeks close to their target
    // One audio track per entry, tagged with that language (empty: no tag); each has its own tone.
    QStringList audioLanguages{QString()};
    // One subtitle track per entry, tagged with that language; only containers that carry text
    // subtitles (matroska) get them.
    QStringList subtitleLanguages;
    QString container = QStringLiteral("mpegts"); // or "matroska", "mp4"
};

bool ffmpegAvailable();

// Writes dir/name (testsrc2 video, sine audio) and returns its path, or an empty string when
// ffmpeg failed (its output is printed as a warning).
QString makeClip(const QString &dir, const QString &name, double seconds, const ClipOptions &options = {});

// An MKV with two audio and two subtitle tracks tagged "ara" and "eng", titled "Arabic" and "English".
QString makeMultiTrackClip(const QString &dir, const QString &name, double seconds);

} // namespace MediaFactory
