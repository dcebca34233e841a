#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// JSON written by hand where the receiver sees the order of keys (QJsonObject sorts them).
namespace json_text {

// The string as a JSON string literal: quotes, backslashes and control characters escaped,
// everything else as it is.
void appendString(QString &out, const QString &s);
// "key": (the key is plain ASCII)
void appendKey(QString &out, const char *key);

// A decoded JSON value read as text, the way loosely typed peers send ids, names and ratings:
// strings as they are, whole numbers without a fraction, true/false, arrays and objects as
// compact JSON; nothing for null or a missing value.
std::optional<QString> looseText(const QVariant &value);

} // namespace json_text
