/*
 * Builds an ffmpeg command line step by step and runs it, so that tests get synthetic clips with
 * known tracks. The inputs come first, then the stream maps, codecs and per-track tags, and the
 * output path last. Input and track numbers follow from the order of the language lists, so the
 * loops over those lists must stay in step. Subtitles are first written as .srt files beside the
 * clip and then read in as further inputs.
 */
#include "media_factory.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace MediaFactory {

namespace {

QString languageTitle(const QString &language)
{
    if (language == QLatin1String("ara"))
        return QStringLiteral("Arabic");
    if (language == QLatin1String("eng"))
        return QStringLiteral("English");
    return language;
}

// Writes a one-cue file spanning the whole clip and returns its path, or an empty string if it
// can't be opened. For "clip.mkv" and "ara" the file is clip.ara.srt; an untagged track uses
// "und". The QFile closes on return, so ffmpeg finds the full text on disk.
QString writeSubtitles(const QString &dir, const QString &stem, const QString &language, double seconds)
{
    const QString path = QDir(dir).filePath(stem + QLatin1Char('.') + (language.isEmpty() ? QStringLiteral("und") : language)
                                            + QStringLiteral(".srt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const int total = int(seconds * 1000);
    // SubRip time, HH:MM:SS,mmm: 2500 ms gives 00:00:02,500.
    const auto stamp = [](int ms) {
        return QStringLiteral("%1:%2:%3,%4")
            .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
            .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    };
    const QString text = language == QLatin1String("ara") ? QStringLiteral("مرحبا") : QStringLiteral("Hello");
    file.write(QStringLiteral("1\n%1 --> %2\n%3\n\n").arg(stamp(0), stamp(total), text).toUtf8());
    return path;
}

} // namespace

bool ffmpegAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

QString makeClip(const QString &dir, const QString &name, double seconds, const ClipOptions &options)
{
    const QString out = QDir(dir).filePath(name);
    const QString duration = QString::number(seconds, 'f', 3);
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y")};
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                .arg(options.width)
                .arg(options.height)
                .arg(options.fps)
                .arg(duration);
    // Audio inputs are numbered from 1, after the video at 0. The tones are 440 Hz, 880 Hz and so
    // on. The duration bounds the source, which would otherwise run without end.
    for (int i = 0; i < options.audioLanguages.size(); ++i)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=%1:duration=%2").arg(440 * (i + 1)).arg(duration);
    const bool subtitles = options.container == QLatin1String("matroska");
    // Number of the first subtitle input: with two audio tracks the inputs are 0 video, 1 and 2
    // audio, 3 and 4 subtitles.
    int input = 1 + int(options.audioLanguages.size());
    if (subtitles) {
        for (const QString &language : options.subtitleLanguages)
            args << QStringLiteral("-i") << writeSubtitles(dir, QFileInfo(name).completeBaseName(), language, seconds);
    }
    // Without explicit maps ffmpeg would pick a single audio stream by default and drop the other
    // languages.
    args << QStringLiteral("-map") << QStringLiteral("0:v");
    for (int i = 0; i < options.audioLanguages.size(); ++i)
        args << QStringLiteral("-map") << QStringLiteral("%1:a").arg(i + 1);
    if (subtitles) {
        for (int i = 0; i < options.subtitleLanguages.size(); ++i)
            args << QStringLiteral("-map") << QStringLiteral("%1:s").arg(input + i);
    }
    // Frames between keyframes, rounded down: 25 fps * 0.5 s = 12.5 gives 12. The lower bound of 1
    // covers products below one frame.
    const int gop = std::max(1, int(options.fps * options.keyframeSeconds));
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
         << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-g") << QString::number(gop);
    args << QStringLiteral("-c:a") << (options.container == QLatin1String("mpegts") ? QStringLiteral("mp2") : QStringLiteral("aac"))
         << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-b:a") << QStringLiteral("64k");
    for (int i = 0; i < options.audioLanguages.size(); ++i) {
        const QString &language = options.audioLanguages[i];
        if (language.isEmpty())
            continue;
        // The index here counts output audio tracks, not inputs; it equals the list index because
        // the maps were added in list order. Untagged entries still use up their index.
        args << QStringLiteral("-metadata:s:a:%1").arg(i) << QStringLiteral("language=%1").arg(language)
             << QStringLiteral("-metadata:s:a:%1").arg(i) << QStringLiteral("title=%1").arg(languageTitle(language));
    }
    if (subtitles) {
        args << QStringLiteral("-c:s") << QStringLiteral("srt");
        for (int i = 0; i < options.subtitleLanguages.size(); ++i) {
            const QString &language = options.subtitleLanguages[i];
            args << QStringLiteral("-metadata:s:s:%1").arg(i) << QStringLiteral("language=%1").arg(language)
                 << QStringLiteral("-metadata:s:s:%1").arg(i) << QStringLiteral("title=%1").arg(languageTitle(language));
        }
    }
    args << QStringLiteral("-f") << options.container << out;

    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // Waits up to two minutes. The first test also catches an ffmpeg that could not be started,
    // and merged channels put its error text into the warning.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        qWarning().noquote() << "ffmpeg failed:" << ffmpeg.readAll();
        return {};
    }
    return out;
}

QString makeMultiTrackClip(const QString &dir, const QString &name, double seconds)
{
    ClipOptions options;
    options.container = QStringLiteral("matroska");
    options.audioLanguages = {QStringLiteral("ara"), QStringLiteral("eng")};
    options.subtitleLanguages = {QStringLiteral("ara"), QStringLiteral("eng")};
    return makeClip(dir, name, seconds, options);
}

} // namespace MediaFactory
