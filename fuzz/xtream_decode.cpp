// Xtream Codes answers: the stream lists (from an owned body and read in place), the category
// lists and the single objects.
#include "xtream_json.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>

using namespace xtream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const EntryKind kinds[] = {EntryKind::Live, EntryKind::Movie, EntryKind::Series};
    const EntryKind kind = kinds[data[0] % 3];
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);

    const CategoryMap categories = decodeCategories(body);
    const Account account(QStringLiteral("http://h:80/"), QStringLiteral("u&1"), QStringLiteral("p/2"));
    const StreamDecode owned = decodeStreams(body, kind, categories, account);
    if (owned.entries.size() + owned.skipped != owned.elements)
        std::abort();

    // The same bytes read in place, with the padding the parser reads past the end.
    QByteArray padded(body.size() + paddingBytes(), '\0');
    std::memcpy(padded.data(), body.constData(), size_t(body.size()));
    const StreamDecode inPlace = decodeStreams(padded.constData(), body.size(), padded.size(), kind,
                                               categories, account);
    if (inPlace.entries != owned.entries || inPlace.complete != owned.complete)
        std::abort();

    (void)decodeObject(body);
    return 0;
}
