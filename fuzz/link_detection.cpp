// The add-playlist dialog's link detection: what kind of account a pasted link names.
#include "playlist_forms.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Link and name are split at the first newline, as two fields of the dialog.
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf(u'\n');
    const QString link = split < 0 ? input : input.left(split);
    const QString name = split < 0 ? QString() : input.mid(split + 1);

    const ServerProfile profile = PlaylistForms::_detectServerType(link.trimmed(), name.trimmed());
    (void)PlaylistForms::addressOf(profile);
    PlaylistForms forms;
    (void)forms.apiProfile(link, name);
    return 0;
}
