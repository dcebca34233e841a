/*
 * Works out the player's button row, the moments its offers appear, channel zapping, subtitle
 * style steps and the clock text. Everything is computed from the arguments, so callers keep the
 * state and ask again when it changes. Positions and durations are in seconds and are floored
 * first, which makes the results change on whole seconds only.
 */
#include "player_controls.h"

#include <cmath>

namespace controls {

QList<ControlButton> controlButtons(bool isLive, bool isEpisode, bool isPlaying, bool cover, bool archive,
                                    bool lastChannel)
{
    // Order here is the order on screen. Buttons are told apart by id, not icon: "next" and
    // "nextEpisode" share "skipNext", and "playPause" and "fit" keep their id while icon and label
    // change with the state.
    QList<ControlButton> list{{QStringLiteral("subtitles"), QStringLiteral("subtitles"), QStringLiteral("ترجمة")}};
    if (archive && !isLive)
        list.append({QStringLiteral("live"), QStringLiteral("live"), QStringLiteral("مباشر")});
    if (isLive)
        list.append({QStringLiteral("previous"), QStringLiteral("skipPrevious"), QStringLiteral("السابقة")});
    else
        list.append({QStringLiteral("back30"), QStringLiteral("replay30"), QStringLiteral("-30")});
    // The only button with `isPrimary` set, in both states.
    if (isPlaying)
        list.append({QStringLiteral("playPause"), QStringLiteral("pause"), QStringLiteral("إيقاف"), true});
    else
        list.append({QStringLiteral("playPause"), QStringLiteral("play"), QStringLiteral("تشغيل"), true});
    if (isLive)
        list.append({QStringLiteral("next"), QStringLiteral("skipNext"), QStringLiteral("التالية")});
    else
        list.append({QStringLiteral("forward30"), QStringLiteral("forward30"), QStringLiteral("+30")});
    // `lastChannel` has no effect outside live playback, just as `isEpisode` and `archive` have
    // none during it.
    if (isLive && lastChannel)
        list.append({QStringLiteral("lastChannel"), QStringLiteral("swap"), QStringLiteral("الأخيرة")});
    if (!isLive && isEpisode)
        list.append({QStringLiteral("nextEpisode"), QStringLiteral("skipNext"), QStringLiteral("التالية")});
    if (cover)
        list.append({QStringLiteral("fit"), QStringLiteral("cropFree"), QStringLiteral("ملائم")});
    else
        list.append({QStringLiteral("fit"), QStringLiteral("fitScreen"), QStringLiteral("ملء")});
    list.append({QStringLiteral("fullscreen"), QStringLiteral("fullscreen"), QStringLiteral("ملء الشاشة")});
    return list;
}

bool hasNextEpisode(int index, int count)
{
    // With 10 episodes, index 8 has a next one and 9 does not. A negative index, meaning no
    // current episode, has none either.
    return index >= 0 && index < count - 1;
}

bool nextEpisodeDue(double duration, double position)
{
    const double d = std::floor(duration);
    const double p = std::floor(position);
    const double left = d - p;
    // For a duration of 1200 the offer starts at position 1110 and ends at 1200, where nothing is
    // left. An unknown duration of 0 fails the first test.
    return d > 180 && p > 0 && left > 0 && left <= 90;
}

bool skipIntroShown(double position)
{
    const double p = std::floor(position);
    // Shown from 3.0 up to, but not including, 90.0.
    return p > 2 && p < introEnd;
}

int neighbourIndex(int current, int step, int count)
{
    if (count <= 0)
        return -1;
    // The step is applied after this reset, so from an unknown entry a step of 1 lands on index 1,
    // not 0.
    if (current < 0 || current >= count)
        current = 0;
    // In C++ the remainder of a negative number is negative, hence the added count: from 0 with
    // step -1 in a list of 5, -1 + 5 gives 4. The outer remainder brings non-negative results back
    // into range.
    return ((current + step) % count + count) % count;
}

std::optional<SubtitleStyle> appearanceAfter(int item, const SubtitleStyle &current)
{
    SubtitleStyle next = current;
    switch (item) {
    case 0:
        // The limit is tested before the step of 2: from the default 32, nine steps down reach 14
        // and the tenth returns nullopt.
        if (current.size <= minSubtitleSize)
            return std::nullopt;
        next.size = current.size - 2;
        break;
    case 1:
        if (current.size >= maxSubtitleSize)
            return std::nullopt;
        next.size = current.size + 2;
        break;
    case 2: next.color = QStringLiteral("white"); break;
    case 3: next.color = QStringLiteral("yellow"); break;
    case 4: next.color = QStringLiteral("green"); break;
    case 5: next.background = QStringLiteral("none"); break;
    case 6: next.background = QStringLiteral("semi"); break;
    case 7: next.background = QStringLiteral("black"); break;
    default: return std::nullopt;
    }
    return next;
}

QString clockText(double seconds)
{
    // A negative position shows as "00:00".
    const qint64 total = std::max<qint64>(0, qint64(std::floor(seconds)));
    const qint64 h = total / 3600;
    // Minutes within the hour: 3725 seconds give h = 1, m = 62 - 60 = 2 and s = 5, shown as
    // "1:02:05".
    const qint64 m = total / 60 - 60 * h;
    const qint64 s = total % 60;
    const QString mmss = QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + QLatin1Char(':') + mmss : mmss;
}

} // namespace controls
