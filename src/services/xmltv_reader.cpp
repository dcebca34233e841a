/*
 * Turns slices of an XMLTV guide into channel and programme records for the caller's sinks,
 * without holding the document. feed() passes each slice to State::take(), which settles the
 * format and sends the bytes to parse(), directly or through inflateSome(); parse() drives expat,
 * which calls onStart(), onText() and onEnd() before it returns. Those callbacks share one State,
 * whose text, inProgramme, inChannel and keep say where the read stands. Once fail() has set
 * broken, feed() and finish() return false. finish() has to follow the last feed(), since only it
 * tells expat that the document is over.
 */
#include "xmltv_reader.h"

#include "xmltv_time.h"

#include <expat.h>
#include <zlib.h>

#include <cstring>

// Expat reads the bytes as they come and calls back per element; only the few elements of a
// guide are looked at, and text is gathered only inside a wanted programme's title and
// description or a channel's display names.
struct XmltvReader::State {
    // Asked at a programme's opening tag, so a channel sink can widen the answer only for
    // programmes that come later in the document.
    ChannelFilter wanted;
    ChannelSink channels;
    ProgrammeSink programmes;

    XML_Parser parser = nullptr;
    bool broken = false;
    QString error;
    qint64 count = 0;

    // gzip: decided by the first two bytes.
    enum class Format { Unknown,
                        Plain,
                        Gzip } format = Format::Unknown;
    // Input waiting for the format decision: a one-byte first slice stays here until the next
    // slice or finish().
    QByteArray head;
    z_stream z{};
    bool zOpen = false;
    // True while the input so far ends exactly at the end of a gzip member; finish() uses it to
    // tell a whole stream from a cut one.
    bool zEnded = false;
    QByteArray inflated = QByteArray(256 * 1024, Qt::Uninitialized);

    // What is being read.
    enum class Text { None,
                      Title,
                      Desc,
                      Name } text = Text::None;
    bool inProgramme = false;
    bool inChannel = false;
    // Whether the open programme or channel goes to its sink. One flag serves both because
    // onStart() never has the two open together.
    bool keep = false;
    std::string buffer;
    GuideProgramme current;
    QString channelId;
    QStringList names;
    // Set at the closing tag even when the text is empty, so an empty first title still shuts out
    // later ones.
    bool haveTitle = false;
    bool haveDesc = false;

    static const char *attribute(const char **atts, const char *name)
    {
        // Expat passes names and values alternately in one null-terminated array, hence the step
        // of two.
        for (int i = 0; atts[i]; i += 2) {
            if (std::strcmp(atts[i], name) == 0)
                return atts[i + 1];
        }
        return nullptr;
    }

    static void XMLCALL onStart(void *user, const char *name, const char **atts)
    {
        auto *s = static_cast<State *>(user);
        if (s->inProgramme) {
            if (!s->keep)
                return;
            // The first title and description (guides repeat them in other languages).
            if (std::strcmp(name, "title") == 0 && !s->haveTitle)
                s->text = Text::Title;
            else if (std::strcmp(name, "desc") == 0 && !s->haveDesc)
                s->text = Text::Desc;
            s->buffer.clear();
            return;
        }
        if (s->inChannel) {
            if (s->keep && std::strcmp(name, "display-name") == 0) {
                s->text = Text::Name;
                s->buffer.clear();
            }
            return;
        }
        if (std::strcmp(name, "programme") == 0) {
            s->inProgramme = true;
            const char *channel = attribute(atts, "channel");
            const char *start = attribute(atts, "start");
            const char *stop = attribute(atts, "stop");
            s->current = GuideProgramme();
            s->haveTitle = false;
            s->haveDesc = false;
            // Each early return below leaves keep false with inProgramme already true, so a
            // rejected programme's children are skipped until its closing tag.
            s->keep = false;
            if (!channel || !start)
                return;
            // Copied because expat's attribute strings last only for this callback.
            s->current.channel = QString::fromUtf8(channel);
            if (!s->wanted(s->current.channel))
                return;
            const auto from = xmltv::parseTime(start);
            const auto to = stop ? xmltv::parseTime(stop) : std::optional<qint64>();
            if (!from)
                return;
            s->current.start = *from;
            // A programme without an end lasts until the next one; an hour stands in meanwhile.
            s->current.stop = to && *to > *from ? *to : *from + 3600;
            s->keep = true;
        } else if (std::strcmp(name, "channel") == 0) {
            s->inChannel = true;
            const char *id = attribute(atts, "id");
            s->channelId = id ? QString::fromUtf8(id) : QString();
            s->names.clear();
            // Every channel's names are read: a catalogue channel without a guide id is matched
            // by name, which may make this channel wanted.
            s->keep = !s->channelId.isEmpty();
        }
    }

    static void XMLCALL onEnd(void *user, const char *name)
    {
        auto *s = static_cast<State *>(user);
        if (s->text != Text::None) {
            const QString value = QString::fromUtf8(s->buffer.data(), qsizetype(s->buffer.size())).trimmed();
            if (s->text == Text::Title && std::strcmp(name, "title") == 0) {
                s->current.title = value;
                s->haveTitle = true;
            } else if (s->text == Text::Desc && std::strcmp(name, "desc") == 0) {
                s->current.description = value;
                s->haveDesc = true;
            } else if (s->text == Text::Name && std::strcmp(name, "display-name") == 0) {
                if (!value.isEmpty())
                    s->names.append(value);
            }
            s->text = Text::None;
            return;
        }
        // Nothing may be thrown through expat's C frames: a failing sink stops the parse.
        try {
            if (s->inProgramme && std::strcmp(name, "programme") == 0) {
                s->inProgramme = false;
                if (s->keep) {
                    // Counted before the sink runs, so a programme whose sink throws is included
                    // in programmesRead().
                    ++s->count;
                    // The moved-from record is not read again: onStart() assigns a new one at the
                    // next programme.
                    s->programmes(std::move(s->current));
                }
                s->keep = false;
            } else if (s->inChannel && std::strcmp(name, "channel") == 0) {
                s->inChannel = false;
                if (s->keep)
                    s->channels(s->channelId, s->names);
                s->keep = false;
            }
        } catch (const std::exception &e) {
            s->fail(QString::fromUtf8(e.what()));
            // XML_FALSE makes the stop final. XML_Parse() then reports an error and parse() calls
            // fail() again, which keeps the sink's message.
            XML_StopParser(s->parser, XML_FALSE);
        } catch (...) {
            s->fail(QStringLiteral("the guide could not be stored"));
            XML_StopParser(s->parser, XML_FALSE);
        }
    }

    // Expat may deliver one element's text in several calls, for instance around an entity or a
    // slice boundary, so the pieces are appended and converted only in onEnd().
    static void XMLCALL onText(void *user, const char *text, int length)
    {
        auto *s = static_cast<State *>(user);
        if (s->text != Text::None)
            s->buffer.append(text, size_t(length));
    }

    void fail(const QString &why)
    {
        // The first reason wins; later failures are mostly consequences of it.
        if (!broken) {
            broken = true;
            error = why;
        }
    }

    bool parse(const char *data, qsizetype size, bool last)
    {
        // Expat takes int lengths: large slices go in parts.
        while (!broken) {
            const int part = int(std::min<qsizetype>(size, 1 << 30));
            // Only the last part may be final: 2.5 GiB goes as 1, 1 and 0.5 GiB, and just the
            // third can end the document.
            const bool final = last && part == size;
            if (XML_Parse(parser, data, part, final ? 1 : 0) != XML_STATUS_OK) {
                fail(QStringLiteral("XML error at line %1: %2")
                         .arg(XML_GetCurrentLineNumber(parser))
                         .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser)))));
                return false;
            }
            data += part;
            size -= part;
            if (size == 0)
                break;
        }
        return !broken;
    }

    // Hands each piece of output, at most 256 KiB, to parse() before inflating more, so a highly
    // compressed slice needs no larger buffer. The zlib state persists between calls, so a member
    // may be split at any byte.
    bool inflateSome(const char *data, qsizetype size)
    {
        if (zEnded) {
            // A further gzip member after one that ended.
            inflateReset(&z);
            zEnded = false;
        }
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        z.avail_in = 0;
        qsizetype left = size;
        for (;;) {
            if (z.avail_in == 0 && left > 0) {
                const auto part = uInt(std::min<qsizetype>(left, 1 << 30));
                z.avail_in = part;
                left -= part;
            }
            z.next_out = reinterpret_cast<Bytef *>(inflated.data());
            z.avail_out = uInt(inflated.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            // With 62,144 of the 262,144 bytes still free, 200,000 were produced.
            const qsizetype produced = inflated.size() - qsizetype(z.avail_out);
            if (produced > 0 && !parse(inflated.constData(), produced, false))
                return false;
            if (rc == Z_STREAM_END) {
                zEnded = true;
                // A member ending with the slice is not reset yet, as finish() must still see
                // zEnded; the next call resets it if more data comes.
                if (z.avail_in == 0 && left == 0)
                    return true;
                // Concatenated gzip members continue the same document.
                inflateReset(&z);
                zEnded = false;
                continue;
            }
            // Z_BUF_ERROR only means no progress was possible, as when the previous round used all
            // input and exactly filled the buffer.
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                fail(QStringLiteral("gzip data is damaged"));
                return false;
            }
            // Everything given is used and nothing more is waiting to come out.
            if (z.avail_in == 0 && left == 0 && z.avail_out != 0)
                return true;
        }
    }

    bool take(const char *data, qsizetype size)
    {
        if (format == Format::Unknown) {
            head.append(data, size);
            if (head.size() < 2)
                return true;
            if (static_cast<unsigned char>(head[0]) == 0x1f && static_cast<unsigned char>(head[1]) == 0x8b) {
                format = Format::Gzip;
                // 15 is the largest window size; adding 16 makes zlib expect a gzip header and
                // trailer.
                zOpen = inflateInit2(&z, 15 + 16) == Z_OK;
                if (!zOpen) {
                    fail(QStringLiteral("gzip could not start"));
                    return false;
                }
            } else {
                format = Format::Plain;
            }
            // Replays everything held back, including the two deciding bytes. The format is now
            // set, so this recursion goes one level deep.
            const QByteArray first = std::exchange(head, QByteArray());
            return take(first.constData(), first.size());
        }
        if (format == Format::Gzip)
            return inflateSome(data, size);
        return parse(data, size, false);
    }
};

XmltvReader::XmltvReader(ChannelFilter wanted, ChannelSink channels, ProgrammeSink programmes)
    : d(std::make_unique<State>())
{
    d->wanted = std::move(wanted);
    d->channels = std::move(channels);
    d->programmes = std::move(programmes);
    // Naming an encoding here overrides the one the document declares.
    d->parser = XML_ParserCreate("UTF-8");
    // The callbacks get the State itself, whose heap address stays the same for the parser's whole
    // life.
    XML_SetUserData(d->parser, d.get());
    XML_SetElementHandler(d->parser, &State::onStart, &State::onEnd);
    XML_SetCharacterDataHandler(d->parser, &State::onText);
}

XmltvReader::~XmltvReader()
{
    // zOpen is set only after inflateInit2() succeeded, so plain input has no zlib state to
    // release.
    if (d->zOpen)
        inflateEnd(&d->z);
    XML_ParserFree(d->parser);
}

bool XmltvReader::feed(const char *data, qsizetype size)
{
    if (d->broken || size <= 0)
        return !d->broken;
    return d->take(data, size);
}

bool XmltvReader::finish()
{
    if (d->broken)
        return false;
    // A document of a single byte never reached the format decision and is parsed as plain text. A
    // failure here is remembered in broken, so the last parse() returns false.
    if (d->format == State::Format::Unknown && !d->head.isEmpty()) {
        d->format = State::Format::Plain;
        const QByteArray first = std::exchange(d->head, QByteArray());
        d->parse(first.constData(), first.size(), false);
    }
    if (d->format == State::Format::Gzip && !d->zEnded) {
        d->fail(QStringLiteral("the gzip data ends early"));
        return false;
    }
    // An empty final call lets expat report elements left open, or input that held no element at
    // all.
    return d->parse("", 0, true);
}

QString XmltvReader::error() const
{
    return d->error;
}

qint64 XmltvReader::programmesRead() const
{
    return d->count;
}
