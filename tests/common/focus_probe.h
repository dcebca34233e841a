#pragma once

#include "common/wait.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTest>

// The remote's focus rule, checked on a live window after a key: one item has the focus, it is
// shown (visible, inside the window and every clipping view around it, not a delegate parked
// for reuse) and it is the one item that draws a focus. Controls say whether they draw it in a
// `showsFocus` property; screens that move a focus of their own among their items (the player's
// controls, the track menu) say so in `ownsFocus`, keep the item focus on themselves and let at
// most one of their items draw it.
namespace test {

namespace focusprobe {

inline bool isParked(const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        const QVariant index = p->property("index");
        if (index.isValid() && index.typeId() == QMetaType::Int && index.toInt() < 0)
            return true;
    }
    return false;
}

inline QString rectText(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Empty when `item` is shown, else why not: a failure under load should say what it saw.
inline QString whyHidden(const QQuickItem *item)
{
    if (!item)
        return QStringLiteral("no item");
    if (!item->isVisible())
        return QStringLiteral("invisible");
    if (isParked(item))
        return QStringLiteral("parked for reuse");
    const QQuickWindow *w = item->window();
    if (!w)
        return QStringLiteral("in no window");
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (r.width() <= 0 || r.height() <= 0)
        return QStringLiteral("empty at %1").arg(rectText(r));
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->opacity() <= 0)
            return QStringLiteral("transparent through %1").arg(QString::fromLatin1(p->metaObject()->className()));
        if (p != item && p->clip()) {
            const QRectF c = p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
            if (!c.intersects(r)) {
                return QStringLiteral("at %1, outside %2 %3 at %4")
                    .arg(rectText(r), QString::fromLatin1(p->metaObject()->className()), p->objectName(), rectText(c));
            }
        }
    }
    if (!r.intersects(QRectF(0, 0, w->width(), w->height())))
        return QStringLiteral("at %1, outside the window").arg(rectText(r));
    return {};
}

inline bool isShown(const QQuickItem *item)
{
    return whyHidden(item).isEmpty();
}

inline QString describe(const QQuickItem *item)
{
    if (!item)
        return QStringLiteral("nothing");
    QString out = QString::fromLatin1(item->metaObject()->className());
    if (!item->objectName().isEmpty())
        out += QLatin1Char(' ') + item->objectName();
    for (const char *name : {"label", "text"}) {
        const QVariant v = item->property(name);
        if (v.typeId() == QMetaType::QString && !v.toString().isEmpty()) {
            out += QStringLiteral(" \"%1\"").arg(v.toString().left(40));
            break;
        }
    }
    return out;
}

inline void collectShowing(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (item->property("showsFocus").toBool() && isShown(item))
        out.append(item);
    const QList<QQuickItem *> kids = item->childItems();
    for (QQuickItem *kid : kids)
        collectShowing(kid, out);
}

inline bool isInside(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

} // namespace focusprobe

// Empty when the focus of `item`'s window (without an item, the window that has the keyboard)
// is sound, else what is wrong with it.
inline QString focusProblem(const QQuickItem *item)
{
    using namespace focusprobe;
    QQuickWindow *w = item ? item->window() : qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow());
    if (!w)
        return QStringLiteral("no window");
    QQuickItem *active = w->activeFocusItem();
    if (!active || active == w->contentItem())
        return QStringLiteral("no item has the focus");
    QList<QQuickItem *> showing;
    collectShowing(w->contentItem(), showing);
    QStringList names;
    for (const QQuickItem *s : showing)
        names << describe(s);

    // The focused control: the item itself or the control whose inner editor has the focus.
    QQuickItem *control = nullptr;
    for (QQuickItem *p = active; p && p != w->contentItem(); p = p->parentItem()) {
        if (p->activeFocusOnTab() && p->metaObject()->indexOfProperty("showsFocus") >= 0) {
            control = p;
            break;
        }
    }
    if (control) {
        if (const QString why = whyHidden(control); !why.isEmpty())
            return QStringLiteral("the focused %1 is not shown (%2)").arg(describe(control), why);
        if (!control->property("showsFocus").toBool())
            return QStringLiteral("the focused %1 draws no focus").arg(describe(control));
        if (showing.size() != 1)
            return QStringLiteral("%1 items draw a focus: %2").arg(showing.size()).arg(names.join(QStringLiteral(", ")));
        return {};
    }
    if (active->activeFocusOnTab())
        return QStringLiteral("the focused %1 cannot draw a focus").arg(describe(active));
    // Else only a screen with a focus of its own may hold it.
    bool owner = false;
    for (const QQuickItem *p = active; p && !owner; p = p->parentItem())
        owner = p->property("ownsFocus").toBool();
    if (!owner)
        return QStringLiteral("the focus is on %1, which shows none").arg(describe(active));
    if (const QString why = whyHidden(active); !why.isEmpty())
        return QStringLiteral("the focused %1 is not shown (%2)").arg(describe(active), why);
    if (showing.size() > 1)
        return QStringLiteral("%1 items draw a focus: %2").arg(showing.size()).arg(names.join(QStringLiteral(", ")));
    if (showing.size() == 1 && !isInside(showing.first(), active))
        return QStringLiteral("%1 draws a focus that %2 holds").arg(names.first(), describe(active));
    return {};
}

// The same after letting the window settle for up to `ms`, stretched like every wait of the
// suite (a key may move the focus through a queued call): empty as soon as the focus is sound,
// else the last problem seen.
inline QString settledFocusProblem(const QQuickItem *item, int ms = 1000)
{
    QString problem = focusProblem(item);
    QElapsedTimer waited;
    waited.start();
    while (!problem.isEmpty() && waited.elapsed() < scaled(ms)) {
        QTest::qWait(10);
        problem = focusProblem(item);
    }
    return problem;
}

} // namespace test
