#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the player screen shows and does that needs no engine: its buttons, when the next
// episode is offered, when "skip intro" shows, which channel a zap lands on, and the steps of
// the subtitle appearance. Pure functions.
namespace controls {

struct ControlButton {
    QString id;
    QString icon;
    QString label;
    bool isPrimary = false;
    bool operator==(const ControlButton &) const = default;
};

// The control row, start to end. A past programme of a channel (`archive`) plays like a
// recording and offers a way back to the channel live.
// `lastChannel`: a live channel was played before this one; its button toggles back to it.
QList<ControlButton> controlButtons(bool isLive, bool isEpisode, bool isPlaying, bool cover, bool archive = false,
                                    bool lastChannel = false);

// An episode list has a next one after `index`.
bool hasNextEpisode(int index, int count);
// The next episode is offered in the last 90 seconds of an episode longer than three minutes.
bool nextEpisodeDue(double duration, double position);
// "Skip intro" shows from the third second to the ninetieth of a title.
bool skipIntroShown(double position);
// Where the intro ends.
inline constexpr int introEnd = 90;

// The index a zap of `step` lands on from `current` in a list of `count`, wrapping at both
// ends; -1 for an empty list. An entry not in the list counts as the first.
int neighbourIndex(int current, int step, int count);

struct SubtitleStyle {
    double size = 32;
    QString color;
    QString background;
    bool operator==(const SubtitleStyle &) const = default;
};
inline constexpr double minSubtitleSize = 14;
inline constexpr double maxSubtitleSize = 48;
// The style after choosing appearance item `item` (0 smaller, 1 larger, 2-4 white, yellow,
// green text, 5-7 no, half or full background); nullopt when nothing changes.
std::optional<SubtitleStyle> appearanceAfter(int item, const SubtitleStyle &current);

// A position as the clock shows it: "mm:ss", or "h:mm:ss" from an hour on.
QString clockText(double seconds);

} // namespace controls
