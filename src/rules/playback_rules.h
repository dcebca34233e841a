#pragma once

#include "server_model.h"
#include "stream_model.h"

#include <QString>
#include <QVariantList>

#include <optional>

// Rules of playback that need no engine: the address a live entry is opened with, the tracks
// chosen automatically, and the entries of a series' episode list. Pure functions.
namespace playback {

// The address a live entry is opened with under the stream-format setting ("ts", "m3u8", or
// anything else to keep the address).
QString _liveUrl(const QString &url, const QString &format);
// Index in `tracks` (the engine's list) of the video track to select, or -1 to leave it.
int _bestVideoTrack(const QVariantList &tracks);
// Index in `tracks` of the subtitle track wanted for the interface language, or -1.
int _subtitleTrackFor(const QVariantList &tracks, const QString &language);
// The catalogue id of an episode record: its "id" as text under the episode prefix ("" when it
// has none). Every path that plays, stores or marks an episode goes through this one rule, since
// a panel's episode numbers overlap its channel and movie numbers.
QString episodeEntryId(const QVariantMap &record);
// The entry episode record `record` (at `index` of its season) plays as on `server`.
StreamModel episodeEntry(const QVariantMap &record, int index, const ServerProfile &server,
                         const QString &seriesName, const QString &seriesIcon, const QString &seriesCategory);
// The entry of episode `index` of the list, or nullopt when the index is outside it.
std::optional<StreamModel> _episodeEntry(const QVariantList &episodes, int index,
                                         const ServerProfile &server, const QString &seriesName,
                                         const QString &seriesIcon, const QString &seriesCategory);

} // namespace playback
