/*
 * Turns setting names, keys and dialog input into display maps and changed copies of AppSettings,
 * keeping no state between calls. A tile's action links the parts: for a picker tile it is the
 * name picker() takes, picker() offers the values, and withPick() writes the chosen one, so names
 * and values must agree in all three. Hidden categories go through a similar chain: hiddenOf()
 * reads a list, toggled() changes it and withHidden() puts it back. Settings come in by value or
 * const reference, so a change exists only in the returned copy.
 */
#include "settings_rules.h"

#include <Qt>

#include <algorithm>

namespace settings_rules {

namespace {

// The pointers refer to string literals, so the table owns nothing. The labels are decoded as
// UTF-8 in tiles(), but icon and action as Latin-1, so those two must stay ASCII.
struct Tile {
    const char *icon;
    const char *ar;
    const char *en;
    const char *action;
};

// Actions: a picker's name, "servers", "parental", "history:<type>", "hide:<type>",
// "subtitles", "autoplay".
const Tile kTiles[kTileCount] = {
    {"grid", "تغيير التخطيط", "Layout", "layout"},
    {"language", "تغيير اللغة", "Language", "language"},
    {"playlist", "تغيير قائمة التشغيل", "Change Playlist", "servers"},
    {"lock", "الرقابة الأبوية", "Parental Control", "parental"},
    {"history", "مسح قنوات السجل", "Clear History", "history:live"},
    {"hidden", "إخفاء فئات المسلسلات", "Hide Series", "hide:series"},
    {"hidden", "إخفاء فئات الفيديو عند الطلب", "Hide VOD", "hide:movie"},
    {"hidden", "إخفاء الفئات المباشرة", "Hide Live", "hide:live"},
    {"sweep", "مسح تاريخ الأفلام", "Clear Movies", "history:movie"},
    {"delete", "مسح تاريخ المسلسلات", "Clear Series", "history:series"},
    {"sort", "فرز القنوات المباشرة", "Sort Live", "sort"},
    {"antenna", "نسق البث المباشر", "Stream Format", "format"},
    {"pip", "إعدادات صورة داخل صورة", "PiP", "pip"},
    {"subtitles", "إعدادات الترجمة", "Subtitles", "subtitles"},
    {"clock", "تنسيق الوقت", "Time Format", "time"},
    {"next", "", "", "autoplay"},
};

// Values and labels of a picker are two lists paired by position, so both calls need the same
// number of entries in the same order.
QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *s : list)
        out << QString::fromUtf8(s);
    return out;
}

} // namespace

QVariantList tiles(bool autoPlay)
{
    QVariantList out;
    for (const Tile &t : kTiles) {
        QString ar = QString::fromUtf8(t.ar);
        QString en = QString::fromUtf8(t.en);
        // This row has empty labels in the table because they depend on autoPlay. It is found by
        // its action, not its index, so the label follows the row if the table is reordered.
        if (QLatin1String(t.action) == QLatin1String("autoplay")) {
            ar = autoPlay ? QStringLiteral("التشغيل التلقائي: مفعّل") : QStringLiteral("التشغيل التلقائي: معطّل");
            en = autoPlay ? QStringLiteral("Auto-Play: ON") : QStringLiteral("Auto-Play: OFF");
        }
        out.append(QVariantMap{{QStringLiteral("icon"), QString::fromLatin1(t.icon)},
                               {QStringLiteral("labelAr"), ar},
                               {QStringLiteral("labelEn"), en},
                               {QStringLiteral("action"), QString::fromLatin1(t.action)}});
    }
    return out;
}

int move(int key, bool arabic, int index)
{
    int to = index;
    // The grid has four tiles to a row. In Arabic it runs from right to left, so Right goes to the
    // lower index: from 5 to 4, where English goes to 6.
    if (key == Qt::Key_Down)
        to += 4;
    else if (key == Qt::Key_Up)
        to -= 4;
    else if (key == Qt::Key_Right)
        to += arabic ? -1 : 1;
    else if (key == Qt::Key_Left)
        to += arabic ? 1 : -1;
    else
        return -1;
    // The clamp works on the index, not on the row: Down from 13 gives 17 and lands on 15, and
    // Right from 3 goes on to 4. Results stay within 0..15, so -1 can only mean a key that does
    // not move the selection.
    return std::clamp(to, 0, kTileCount - 1);
}

QVariantMap picker(const QString &name, bool arabic, const AppSettings &s)
{
    QString title;
    QStringList values;
    QStringList labels;
    QString current;
    if (name == QLatin1String("layout")) {
        title = arabic ? QStringLiteral("تغيير التخطيط") : QStringLiteral("Layout");
        values = texts({"grid", "list"});
        labels = texts({"شبكة (Grid)", "قائمة (List)"});
        current = s.layoutMode;
    } else if (name == QLatin1String("language")) {
        // The title carries both languages, so it can be read whichever one is in force.
        title = QStringLiteral("Language / اللغة");
        values = texts({"ar", "en"});
        labels = texts({"العربية", "English"});
        current = s.language;
    } else if (name == QLatin1String("sort")) {
        title = arabic ? QStringLiteral("فرز القنوات") : QStringLiteral("Sort");
        values = texts({"default", "alphabetical", "category"});
        labels = texts({"افتراضي / Default", "أبجدي / A-Z", "تصنيف / Category"});
        current = s.liveSortMode;
    } else if (name == QLatin1String("format")) {
        title = arabic ? QStringLiteral("نسق البث") : QStringLiteral("Format");
        values = texts({"auto", "ts", "m3u8"});
        labels = texts({"Auto", "MPEG-TS (.ts)", "HLS (.m3u8)"});
        current = s.liveStreamFormat;
    } else if (name == QLatin1String("pip")) {
        // The setting is a bool but the picker works with text. "true" and "false" here must match
        // the text withPick() compares with.
        title = QStringLiteral("PiP");
        values = texts({"true", "false"});
        labels = arabic ? texts({"مفعّل", "معطّل"}) : texts({"Enabled", "Disabled"});
        current = s.pipEnabled ? QStringLiteral("true") : QStringLiteral("false");
    } else if (name == QLatin1String("time")) {
        title = arabic ? QStringLiteral("تنسيق الوقت") : QStringLiteral("Time");
        values = texts({"24", "12"});
        labels = texts({"24h", "12h (AM/PM)"});
        current = s.timeFormat;
    } else {
        // Actions such as "servers" or "hide:live" are no pickers and end here, so a caller can
        // tell them by the empty map.
        return {};
    }
    return {{QStringLiteral("title"), title},
            {QStringLiteral("values"), values},
            {QStringLiteral("labels"), labels},
            {QStringLiteral("current"), current}};
}

// Must handle the same names as picker(). The value is stored as given, without a check against
// the picker's list, so callers pass one of the offered values.
AppSettings withPick(AppSettings s, const QString &name, const QString &value)
{
    if (name == QLatin1String("layout"))
        s.layoutMode = value;
    else if (name == QLatin1String("language"))
        s.language = value;
    else if (name == QLatin1String("sort"))
        s.liveSortMode = value;
    else if (name == QLatin1String("format"))
        s.liveStreamFormat = value;
    else if (name == QLatin1String("pip"))
        s.pipEnabled = value == QLatin1String("true");
    else if (name == QLatin1String("time"))
        s.timeFormat = value;
    // An unknown name matches no branch, and the settings come back unchanged.
    return s;
}

QString autoPlayConfirmation(bool on, bool arabic)
{
    if (arabic)
        return on ? QStringLiteral("التشغيل التلقائي: مفعّل ✓") : QStringLiteral("التشغيل التلقائي: معطّل ✓");
    return on ? QStringLiteral("Auto-Play: ON ✓") : QStringLiteral("Auto-Play: OFF ✓");
}

QStringList hiddenOf(const AppSettings &s, const QString &type)
{
    if (type == QLatin1String("live"))
        return s.hiddenLiveCategories;
    if (type == QLatin1String("movie"))
        return s.hiddenMovieCategories;
    // The fallback has to be the same as in withHidden(); otherwise a list read for one type would
    // be written back to another.
    return s.hiddenSeriesCategories;
}

AppSettings withHidden(AppSettings s, const QString &type, const QStringList &hidden)
{
    if (type == QLatin1String("live"))
        s.hiddenLiveCategories = hidden;
    else if (type == QLatin1String("movie"))
        s.hiddenMovieCategories = hidden;
    else
        s.hiddenSeriesCategories = hidden;
    return s;
}

QStringList toggled(QStringList hidden, const QString &name)
{
    // removeOne() both tests and removes: it returns false when the name is absent, and only then
    // is it appended. Toggling therefore never adds a second copy.
    if (!hidden.removeOne(name))
        hidden.append(name);
    return hidden;
}

double categoryScroll(int cursor, double maxOffset)
{
    // The 100 leaves room above the cursor's row: row 5 gives 210 - 100 = 110, while row 2 gives
    // -16 and becomes 0. The inner max matters for a list that fits its view: a negative maxOffset
    // would put the upper bound below the lower one, which std::clamp does not allow.
    return std::clamp(cursor * double(kCategoryRowHeight) - 100.0, 0.0, std::max(0.0, maxOffset));
}

double subtitleStep(double size, int direction)
{
    // Only the sign of direction counts, and 0 steps up. At the ends the step is cut short: 49 + 2
    // gives 50, and 12 - 2 stays 12.
    return std::clamp(size + (direction < 0 ? -2.0 : 2.0), kSubtitleMin, kSubtitleMax);
}

double subtitlePreviewSize(double size)
{
    // For display only: a chosen size of 50 is previewed at 30, so this result must not be written
    // back as the setting.
    return std::clamp(size, 14.0, 30.0);
}

QVariantMap parentalTexts(bool pinSet, bool arabic)
{
    // The number of hints is the number of entries confirmPin() looks at: one while a PIN is in
    // force, two when a new one is set, in the order first, second.
    if (pinSet)
        return {{QStringLiteral("title"), arabic ? QStringLiteral("إلغاء الرقابة") : QStringLiteral("Disable PIN")},
                {QStringLiteral("hints"), QStringList{arabic ? QStringLiteral("الرمز الحالي") : QStringLiteral("Current PIN")}}};
    return {{QStringLiteral("title"), arabic ? QStringLiteral("تفعيل الرقابة") : QStringLiteral("Set PIN")},
            {QStringLiteral("hints"), arabic ? QStringList{QStringLiteral("رمز جديد"), QStringLiteral("تأكيد الرمز")}
                                             : QStringList{QStringLiteral("New PIN"), QStringLiteral("Confirm PIN")}}};
}

QVariantMap confirmPin(const QString &pinInForce, const QString &first, const QString &second, bool arabic)
{
    // Gives each outcome the same three keys, so the dialog can read them without checking which
    // case it got.
    const auto answer = [](bool done, const QString &pin, const QString &message) {
        return QVariantMap{{QStringLiteral("done"), done}, {QStringLiteral("pin"), pin}, {QStringLiteral("message"), message}};
    };
    // With a PIN in force the dialog can only switch it off; second is ignored here.
    if (!pinInForce.isEmpty()) {
        if (first == pinInForce)
            return answer(true, QString(), arabic ? QStringLiteral("تم إلغاء الرقابة ✓") : QStringLiteral("PIN disabled ✓"));
        // A wrong entry hands back the PIN in force, so the result still describes the current
        // state.
        return answer(false, pinInForce, arabic ? QStringLiteral("رمز خاطئ") : QStringLiteral("Wrong PIN"));
    }
    // A new PIN needs exactly four characters and two equal entries: "1234" with "1235" is
    // refused, and so is "12345" entered twice. An empty PIN cannot pass, which matters because an
    // empty text means that none is in force.
    if (first.size() == 4 && first == second)
        return answer(true, first, arabic ? QStringLiteral("تم تفعيل الرقابة ✓") : QStringLiteral("PIN enabled ✓"));
    return answer(false, QString(), arabic ? QStringLiteral("الرمز غير متطابق") : QStringLiteral("PINs do not match"));
}

QString clearHistoryTitle(const QString &type, bool arabic)
{
    if (type == QLatin1String("live"))
        return arabic ? QStringLiteral("مسح سجل البث") : QStringLiteral("Clear Live");
    if (type == QLatin1String("movie"))
        return arabic ? QStringLiteral("مسح تاريخ الأفلام") : QStringLiteral("Clear Movies");
    // As with the hidden lists, a type other than live or movie counts as series.
    return arabic ? QStringLiteral("مسح تاريخ المسلسلات") : QStringLiteral("Clear Series");
}

} // namespace settings_rules
