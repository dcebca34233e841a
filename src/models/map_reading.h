#pragma once

#include <QVariant>
#include <QVariantMap>
#include <optional>

// Small readers shared by the records' fromMap: they follow one rule set, so the records
// agree on what "absent", "null" and "wrong kind" mean.
namespace mapread {

bool isAbsent(const QVariantMap &map, const QString &key);
bool isInteger(const QVariant &value);
bool isText(const QVariant &value);

// Text or `fallback` when absent/null; any other kind throws RecordError.
QString text(const QVariantMap &map, const QString &key, const QString &fallback = {});
// Text or nullopt when absent/null; any other kind throws RecordError.
std::optional<QString> optionalText(const QVariantMap &map, const QString &key);
// Whole number or `fallback` when absent/null; any other kind throws RecordError.
qint64 integer(const QVariantMap &map, const QString &key, qint64 fallback = 0);
std::optional<qint64> optionalInteger(const QVariantMap &map, const QString &key);
// True only for a number equal to 1 (0, "1", true and absent are all false).
bool flagIsOne(const QVariantMap &map, const QString &key);

} // namespace mapread
