#pragma once

// Every mpv name the player uses, in one place, so a rename in libmpv is one edit.
namespace mpvname {

// Options set before the core starts.
inline constexpr char OptVo[] = "vo";
inline constexpr char OptAo[] = "ao";
inline constexpr char OptTerminal[] = "terminal";
inline constexpr char OptInputDefaultBindings[] = "input-default-bindings";
inline constexpr char OptOsc[] = "osc";
inline constexpr char OptYtdl[] = "ytdl";
inline constexpr char OptKeepOpen[] = "keep-open";
inline constexpr char OptIdle[] = "idle";
inline constexpr char OptUntimed[] = "untimed";
inline constexpr char OptAoNullUntimed[] = "ao-null-untimed";

// Properties.
inline constexpr char TimePos[] = "time-pos";
inline constexpr char Duration[] = "duration";
inline constexpr char Pause[] = "pause";
inline constexpr char EofReached[] = "eof-reached";
inline constexpr char TrackList[] = "track-list";
inline constexpr char Volume[] = "volume";
inline constexpr char Vid[] = "vid";
inline constexpr char Aid[] = "aid";
inline constexpr char Sid[] = "sid";
inline constexpr char Hwdec[] = "hwdec";
inline constexpr char KeepAspect[] = "keepaspect";
inline constexpr char Panscan[] = "panscan";
inline constexpr char SubFontSize[] = "sub-font-size";
inline constexpr char SubColor[] = "sub-color";
inline constexpr char SubBackColor[] = "sub-back-color";
inline constexpr char SubMarginX[] = "sub-margin-x";
inline constexpr char SubMarginY[] = "sub-margin-y";
inline constexpr char SubVisibility[] = "sub-visibility";

// Keys of a track-list entry.
inline constexpr char TrackId[] = "id";
inline constexpr char TrackType[] = "type";
inline constexpr char TrackTitle[] = "title";
inline constexpr char TrackLang[] = "lang";
inline constexpr char TrackSelected[] = "selected";
inline constexpr char TrackCodec[] = "codec";
inline constexpr char TrackWidth[] = "demux-w";
inline constexpr char TrackHeight[] = "demux-h";

// Commands and their arguments.
inline constexpr char CmdLoadfile[] = "loadfile";
inline constexpr char CmdSeek[] = "seek";
inline constexpr char CmdCycle[] = "cycle";
inline constexpr char CmdStop[] = "stop";
inline constexpr char ArgReplace[] = "replace";
inline constexpr char ArgAbsolute[] = "absolute";
inline constexpr char ArgRelative[] = "relative";
// Per-file options of loadfile.
inline constexpr char OptStart[] = "start";
inline constexpr char OptUserAgent[] = "user-agent";
inline constexpr char OptReferrer[] = "referrer";
inline constexpr char OptHttpHeaderFields[] = "http-header-fields";

// Result key of loadfile.
inline constexpr char ResultPlaylistEntryId[] = "playlist_entry_id";

// Log level whose messages are reported as errors.
inline constexpr char LogLevelError[] = "error";

} // namespace mpvname
