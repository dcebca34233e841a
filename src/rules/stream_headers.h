#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <QVariantMap>

// The HTTP header fields a playlist asks to send with one entry's address (a user agent, a
// referrer, an origin, a cookie, ...). An entry keeps them as one text, "Name: value" lines in a
// fixed order, so equal sets compare equal and the text is stored as it is.
namespace stream_headers {

using Field = QPair<QString, QString>;
using Fields = QList<Field>;

// A field name as a header can carry it (an HTTP token), or empty. Known names get their usual
// spelling ("user-agent" -> "User-Agent", "referrer" -> "Referer").
QString fieldName(QStringView name);
// The value with control characters removed and outer spaces trimmed: a value never starts a
// header of its own.
QString fieldValue(QStringView value);

// The stored text of these fields: User-Agent, Referer, Origin and Cookie first, the others in the
// order given; a later field of the same name replaces an earlier one; empty values and invalid
// names are left out.
QString encode(const Fields &fields);
Fields decode(const QString &text);
// The value of one field (name compared ignoring case), or empty.
QString value(const QString &text, QStringView name);

// The text with a User-Agent added when it names none (a playlist's or the user's choice).
QString withUserAgent(const QString &text, const QString &userAgent);

// The fields of the pipe form after an address, "User-Agent=a%20b&Referer=...".
Fields fromPipe(QStringView options);
// The fields of a JSON object ({"User-Agent":"...","Cookie":"..."}); string values only.
Fields fromJson(QByteArrayView json);

// The media engine's per-file options for these fields: "user-agent", "referrer" and the rest
// as "http-header-fields" ("Name: value" items in the engine's list syntax: separated by
// commas, a comma inside an item escaped by a backslash). Empty when there are none.
QVariantMap engineOptions(const QString &text);

// For logs: the names with each value replaced by its length; cookies and tokens are secrets.
QString masked(const QString &text);

} // namespace stream_headers
