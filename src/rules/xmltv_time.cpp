/*
 * Turns a guide's time text into UTC seconds in one pass from left to right: the fixed date, the
 * optional clock parts, then the optional zone. The fields are range-checked before daysFromCivil
 * turns the date into days, and the zone offset comes off last. Text that fits no step gives
 * nullopt, not a partial time.
 */
#include "xmltv_time.h"

namespace xmltv {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Years are counted from March, so the leap day falls last and needs no special case:
    // 1970-01-01 becomes year 1969, day 306, and the final subtraction gives 0.
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

bool digits(QByteArrayView s, qsizetype from, qsizetype count, int &out)
{
    if (from + count > s.size())
        return false;
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

} // namespace

std::optional<qint64> parseTime(QByteArrayView text)
{
    const QByteArrayView s = text.trimmed();
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!digits(s, 0, 4, year) || !digits(s, 4, 2, month) || !digits(s, 6, 2, day))
        return std::nullopt;
    qsizetype at = 8;
    // hh, then mm, then ss, each optional in turn.
    for (int *part : {&hour, &minute, &second}) {
        // A lone digit is refused: before other text digits() fails here, and at the end of the
        // text the zone step rejects it.
        if (at + 2 <= s.size() && s[at] >= '0' && s[at] <= '9') {
            if (!digits(s, at, 2, *part))
                return std::nullopt;
            at += 2;
        } else {
            break;
        }
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    qint64 offset = 0;
    while (at < s.size() && s[at] == ' ')
        ++at;
    if (at < s.size()) {
        const char sign = s[at];
        int hh = 0;
        int mm = 0;
        if (sign == 'Z' && at + 1 == s.size()) {
            // UTC
        } else if ((sign == '+' || sign == '-') && s.size() - at == 5 && digits(s, at + 1, 2, hh)
                   && digits(s, at + 3, 2, mm) && hh <= 14 && mm <= 59) {
            offset = (hh * 3600 + mm * 60) * (sign == '-' ? -1 : 1);
        } else {
            return std::nullopt;
        }
    }
    const qint64 local = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second;
    // The offset is how far local time runs ahead of UTC: 21:30 +0100 gives 20:30.
    return local - offset;
}

} // namespace xmltv
