#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One programme of a guide, its times in seconds since 1970 UTC.
struct GuideProgramme {
    QString channel;
    qint64 start = 0;
    qint64 stop = 0;
    QString title;
    QString description;
};

// An XMLTV guide read as it arrives, gzip or plain (told by its first bytes), in slices of any
// size: a 1 GB guide never sits in memory. Every channel and its names goes to the channel sink
// (which may widen what is wanted); only programmes of channels `wanted` accepts are collected.
// A cut or broken document keeps everything complete before the fault. A sink that throws
// stops the read (its message becomes the error).
class XmltvReader {
public:
    using ChannelFilter = std::function<bool(const QString &id)>;
    using ChannelSink = std::function<void(const QString &id, const QStringList &names)>;
    using ProgrammeSink = std::function<void(GuideProgramme &&)>;

    XmltvReader(ChannelFilter wanted, ChannelSink channels, ProgrammeSink programmes);
    ~XmltvReader();
    XmltvReader(const XmltvReader &) = delete;
    XmltvReader &operator=(const XmltvReader &) = delete;

    // False once the document is known to be broken (what was read before stays delivered).
    bool feed(const char *data, qsizetype size);
    bool feed(const QByteArray &slice) { return feed(slice.constData(), slice.size()); }
    // The end of the input: false when the document was cut short or broken.
    bool finish();

    QString error() const;
    qint64 programmesRead() const;

private:
    struct State;
    std::unique_ptr<State> d;
};
