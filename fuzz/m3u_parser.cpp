// M3U playlists: the byte parser, the text parser and the body decoding in front of them.
#include "http_client.h"
#include "m3u_service.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the charset a server would declare; the rest is the body.
    static const char *const charsets[] = {"", "utf-8", "windows-1256", "iso-8859-1", "x-made-up"};
    const char *charset = charsets[data[0] % std::size(charsets)];
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);

    const StreamList parsed = M3uService::parseBytes(body, charset);
    const QString text = decodeBody(body, charset);
    // Undeclared UTF-8 goes through the byte parser, everything else through the text parser:
    // both must read the same entries.
    if (*charset == '\0' && isValidUtf8(body) && parsed != M3uService::parseContent(text))
        std::abort();
    // Collecting the guide's hints changes no entry, and both parsers collect the same.
    M3uGuideHints fromBytes;
    if (M3uService::parseBytes(body, charset, &fromBytes) != parsed)
        std::abort();
    if (*charset == '\0' && isValidUtf8(body)) {
        M3uGuideHints fromText;
        (void)M3uService::parseContent(text, &fromText);
        if (fromText.channels != fromBytes.channels || fromText.guideUrls != fromBytes.guideUrls)
            std::abort();
    }

    const qsizetype firstLineEnd = text.indexOf(u'\n');
    const QStringView firstLine = QStringView(text).left(firstLineEnd < 0 ? text.size() : firstLineEnd);
    (void)M3uService::_extractAttribute(firstLine, u"tvg-name");
    (void)M3uService::_extractAttribute(firstLine, firstLine.left(8));
    if (!parsed.isEmpty())
        (void)M3uService::_detectStreamType(parsed.first().categoryName, parsed.first().name);
    return 0;
}
