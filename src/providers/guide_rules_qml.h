#pragma once

#include "guide_rules.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

// The guide grid's moves, for QML: each call hands over to guide_rules.h, where they are tested.
// A row is the list Guide::programmes gives (maps with "start" and "stop").
class GuideGrid : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit GuideGrid(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    Q_INVOKABLE qint64 slotStart(qint64 t) const { return guide_rules::slotStart(t); }
    Q_INVOKABLE int programmeAt(const QVariantList &row, qint64 t) const { return guide_rules::programmeAt(spans(row), t); }
    // {cursor, windowStart}
    Q_INVOKABLE QVariantMap stepAlong(const QVariantList &row, qint64 cursor, int step, qint64 windowStart, qint64 span,
                                      qint64 from, qint64 to) const
    {
        const guide_rules::GridStep s = guide_rules::stepAlong(spans(row), cursor, step, windowStart, span, from, to);
        return {{QStringLiteral("cursor"), s.cursor}, {QStringLiteral("windowStart"), s.windowStart}};
    }
    Q_INVOKABLE qint64 windowToShow(qint64 current, qint64 span, qint64 start, qint64 stop) const
    {
        return guide_rules::windowToShow(current, span, start, stop);
    }
    Q_INVOKABLE QString clockText(qint64 t) const { return guide_rules::clockText(t); }
    // "live", "archive" or "none" for a programme map of Guide::programmes (or none).
    Q_INVOKABLE QString actionFor(const QVariant &programme) const
    {
        const QVariantMap p = programme.toMap();
        return guide_rules::gridAction(!p.isEmpty(), p.value(QStringLiteral("live")).toBool(),
                                       p.value(QStringLiteral("past")).toBool(), p.value(QStringLiteral("archive")).toBool());
    }

private:
    static QList<guide_rules::Span> spans(const QVariantList &row)
    {
        QList<guide_rules::Span> out;
        out.reserve(row.size());
        for (const QVariant &v : row) {
            const QVariantMap m = v.toMap();
            out.append({m.value(QStringLiteral("start")).toLongLong(), m.value(QStringLiteral("stop")).toLongLong()});
        }
        return out;
    }
};
