/*
 * Moves the keyboard focus between Qt Quick items with the arrow keys and scrolls the focused item
 * into view. An application-wide event filter first delivers an arrow key to its window as usual;
 * if nobody accepts it, the nearest suitable item in that direction gets the focus. The search
 * stays inside one group, which is the nearest marked ancestor, a popup or the whole window.
 * focusNext and focusPrevious walk the same group in item order instead of by geometry. Scrolling
 * is separate: bringIntoView animates the enclosing view and isScrolling reports whether such an
 * animation runs.
 */
#include "focus_navigator.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

void FocusNavigationAttached::setGroup(bool group)
{
    if (m_group == group)
        return;
    m_group = group;
    emit groupChanged();
}

namespace {

bool isPopupItem(const QQuickItem *item)
{
    // Matched by class name because the popup item's class is private to Qt.
    return item->inherits("QQuickPopupItem");
}

bool isMarkedGroup(const QQuickItem *item)
{
    // The false asks for an existing attached object only; otherwise each ancestor looked at would
    // get one.
    auto *attached = qobject_cast<FocusNavigationAttached *>(
        qmlAttachedPropertiesObject<FocusNavigation>(const_cast<QQuickItem *>(item), false));
    return attached && attached->group();
}

// isVisible and isEnabled already include the ancestors, but opacity is the item's own; collect
// covers transparent ancestors by skipping their whole subtree.
bool isFocusable(const QQuickItem *item)
{
    return item->activeFocusOnTab() && item->isVisible() && item->isEnabled()
           && item->width() > 0 && item->height() > 0 && item->opacity() > 0;
}

// A view delegate parked for reuse keeps its place and stays "visible" (the view only stops
// drawing it), but it has no row any more: its index is -1.
bool isParkedDelegate(const QQuickItem *item)
{
    const QVariant index = item->property("index");
    return index.isValid() && index.typeId() == QMetaType::Int && index.toInt() < 0;
}

// Depth-first in item order, which is the declared (logical) order of the screen.
void collect(QQuickItem *item, QQuickItem *group, QList<QQuickItem *> &out)
{
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (!child->isVisible() || child->opacity() <= 0 || isParkedDelegate(child))
            continue;
        // A popup is its own group; the screen under it does not reach into it.
        if (isPopupItem(child) && child != group)
            continue;
        if (isFocusable(child))
            out.append(child);
        // Goes on below a focusable child too, so an item and one nested in it can both be listed,
        // the outer one first.
        collect(child, group, out);
    }
}

// Strict: an item is not its own ancestor, and a null item has none.
bool isAncestorOf(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

std::optional<Qt::Key> arrowOf(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return Qt::Key(key);
    default:
        return std::nullopt;
    }
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool scrollsVertically(const QObject *flickable)
{
    // List and grid views are flickables as well, so their own properties are asked before the
    // general flickableDirection.
    const QVariant orientation = flickable->property("orientation");
    if (orientation.isValid())
        return orientation.toInt() == Qt::Vertical;
    const QVariant flow = flickable->property("flow");
    if (flow.isValid()) // GridView: left-to-right flow scrolls down
        return flow.toInt() == 0;
    switch (flickable->property("flickableDirection").toInt()) {
    case 1: // horizontal only
        return false;
    case 2:
    case 3:
        return true;
    default: // automatic: whichever way the content is larger
        return flickable->property("contentHeight").toReal()
               > flickable->property("height").toReal();
    }
}

// The part of `item` seen from `from`: the clip of a view that does not hold `from` cuts it, so
// rows of another list scrolled out of sight, or under its header, are not reached from outside
// it (inside, moving to them scrolls them in). Empty when nothing of it shows.
QRectF seenRect(const QQuickItem *item, const QQuickItem *from)
{
    QRectF r = sceneRect(item);
    for (const QQuickItem *p = item->parentItem(); p && !r.isEmpty(); p = p->parentItem()) {
        // A row at y 100 to 160 in another list whose clip ends at 130 counts as 100 to 130; with
        // a clip ending at 90 nothing is left and the row is passed over.
        if (p->clip() && !isAncestorOf(p, from))
            r = r.intersected(sceneRect(p));
    }
    return r;
}

} // namespace

FocusNavigator::FocusNavigator(QObject *parent)
    : QObject(parent) {}

FocusNavigator *FocusNavigator::instance()
{
    static FocusNavigator *navigator = [] {
        auto *n = new FocusNavigator(qApp);
        // QML also gets this object through create; without C++ ownership an engine could delete
        // it while the event filter still uses it.
        QJSEngine::setObjectOwnership(n, QJSEngine::CppOwnership);
        return n;
    }();
    return navigator;
}

FocusNavigator *FocusNavigator::create(QQmlEngine *, QJSEngine *)
{
    return instance();
}

void FocusNavigator::install()
{
    static bool installed = false;
    // Without an application the flag stays unset, so a later call can still install the filter.
    // Once set, further calls do nothing.
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(instance());
}

void FocusNavigator::setKeyboardActive(bool active)
{
    if (m_keyboardActive == active)
        return;
    m_keyboardActive = active;
    emit keyboardActiveChanged();
}

bool FocusNavigator::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        if (qobject_cast<QQuickWindow *>(watched))
            setKeyboardActive(false);
        return false;
    case QEvent::KeyPress:
        if (qobject_cast<QQuickWindow *>(watched))
            setKeyboardActive(true);
        break;
    default:
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    const auto arrow = arrowOf(key->key());
    // Arrows with Shift, Ctrl or the like keep their normal handling. The keypad modifier is let
    // through because it marks where the key sits, not a combination.
    if (!arrow || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    // sendEvent below runs through this same filter again. The flag lets that inner pass through
    // to the window; without it the key would be sent again without end.
    if (m_delivering) {
        // A popup takes every key that reaches it so nothing leaks to the screen beneath; an
        // arrow that arrives there was declined by everything inside it, so it stays
        // unaccepted and moves the focus within the popup instead.
        if (auto *item = qobject_cast<QQuickItem *>(watched); item && isPopupItem(item)) {
            key->ignore();
            return true;
        }
        return false;
    }
    auto *window = qobject_cast<QQuickWindow *>(watched);
    if (!window)
        return false;

    // Deliver first; only a key that nobody accepted moves the focus.
    m_delivering = true;
    // Cleared first so that the flag, once delivery is over, tells whether a receiver took the
    // key.
    key->setAccepted(false);
    QCoreApplication::sendEvent(window, key);
    m_delivering = false;
    if (!key->isAccepted()) {
        // Read after the delivery, since a handler may have moved the focus even though it left
        // the key unaccepted.
        if (QQuickItem *focused = window->activeFocusItem(); focused && isFocusable(focused))
            move(focused, *arrow);
    }
    // Delivered already: the window must not see it a second time.
    return true;
}

// The search starts at the parent, so an item that is itself a group belongs to the group around
// it. Outside a window the topmost ancestor serves as the group.
QQuickItem *FocusNavigator::groupOf(QQuickItem *item) const
{
    if (!item)
        return nullptr;
    QQuickItem *last = item;
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (isMarkedGroup(p) || isPopupItem(p))
            return p;
        last = p;
    }
    return item->window() ? item->window()->contentItem() : last;
}

QList<QQuickItem *> FocusNavigator::focusables(QQuickItem *group) const
{
    QList<QQuickItem *> out;
    if (group)
        collect(group, group, out);
    return out;
}

// Finds the best target for an arrow key in two classes: items in the beam, which overlap the
// start item across the direction of travel, and all others ahead. Null means that nothing lies
// that way or the key is no arrow.
QQuickItem *FocusNavigator::candidate(QQuickItem *from, int key) const
{
    const auto arrow = arrowOf(key);
    if (!from || !arrow)
        return nullptr;
    const QRectF f = sceneRect(from);
    const bool horizontal = *arrow == Qt::Key_Left || *arrow == Qt::Key_Right;

    QQuickItem *bestInBeam = nullptr;
    double bestInBeamGap = std::numeric_limits<double>::max();
    double bestInBeamCross = std::numeric_limits<double>::max();
    QQuickItem *bestOther = nullptr;
    double bestOtherScore = std::numeric_limits<double>::max();

    const QList<QQuickItem *> items = focusables(groupOf(from));
    for (QQuickItem *item : items) {
        // Items that contain the start item or lie inside it overlap it, so a direction between
        // them means nothing.
        if (item == from || isAncestorOf(item, from) || isAncestorOf(from, item))
            continue;
        const QRectF c = seenRect(item, from);
        if (c.isEmpty())
            continue;
        const double eps = 0.5;
        bool ahead = false;
        double gap = 0;
        switch (*arrow) {
        case Qt::Key_Right:
            // Both the centre and the near edge must lie further on. From an item at x 0 to 100,
            // one at 0 to 300 has its centre ahead at 150 but starts at the same edge, so it is
            // not to the right.
            ahead = c.center().x() > f.center().x() + eps && c.left() > f.left() + eps;
            gap = c.left() - f.right();
            break;
        case Qt::Key_Left:
            ahead = c.center().x() < f.center().x() - eps && c.right() < f.right() - eps;
            gap = f.left() - c.right();
            break;
        case Qt::Key_Down:
            ahead = c.center().y() > f.center().y() + eps && c.top() > f.top() + eps;
            gap = c.top() - f.bottom();
            break;
        default:
            ahead = c.center().y() < f.center().y() - eps && c.bottom() < f.bottom() - eps;
            gap = f.top() - c.bottom();
            break;
        }
        if (!ahead)
            continue;
        // Overlapping items give a negative gap, for example 90 - 100 = -10, and count as
        // touching.
        gap = std::max(0.0, gap);
        const double cross = horizontal ? std::abs(c.center().y() - f.center().y())
                                        : std::abs(c.center().x() - f.center().x());
        // Going right from an item at y 0 to 50, one at 40 to 90 is in the beam; one at 50 to 90
        // merely touches it and is not.
        const bool inBeam = horizontal
                                ? (c.top() < f.bottom() - eps && c.bottom() > f.top() + eps)
                                : (c.left() < f.right() - eps && c.right() > f.left() + eps);
        if (inBeam) {
            // The smaller gap wins; gaps within half a pixel count as equal and the better aligned
            // centre decides. On a full tie the item found first stays.
            if (gap < bestInBeamGap - eps
                || (std::abs(gap - bestInBeamGap) <= eps && cross < bestInBeamCross - eps)) {
                bestInBeam = item;
                bestInBeamGap = gap;
                bestInBeamCross = cross;
            }
        } else {
            // Along the axis counts much more than sideways, as on the usual TV platforms.
            const double score = 13 * gap * gap + cross * cross;
            // A gap of 10 with 40 sideways scores 1300 + 1600 = 2900 and beats a gap of 20 with 20
            // sideways, 5200 + 400 = 5600.
            if (score < bestOtherScore) {
                bestOther = item;
                bestOtherScore = score;
            }
        }
    }
    // An item in the beam wins even when one outside it is much closer.
    return bestInBeam ? bestInBeam : bestOther;
}

bool FocusNavigator::move(QQuickItem *from, int key)
{
    QQuickItem *target = candidate(from, key);
    if (!target)
        return false;
    // A tab reason makes Qt Quick Controls show their visual focus, as they do for keyboard use.
    target->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

// Stops at both ends without wrapping and returns false there, as it does when the start item is
// not focusable itself. Clipping plays no part, so rows scrolled out of sight are reached too.
bool FocusNavigator::step(QQuickItem *from, bool forward)
{
    if (!from)
        return false;
    const QList<QQuickItem *> items = focusables(groupOf(from));
    const qsizetype at = items.indexOf(from);
    if (at < 0)
        return false;
    const qsizetype to = forward ? at + 1 : at - 1;
    if (to < 0 || to >= items.size())
        return false;
    items[to]->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool FocusNavigator::focusNext(QQuickItem *from)
{
    return step(from, true);
}

bool FocusNavigator::focusPrevious(QQuickItem *from)
{
    return step(from, false);
}

namespace {
// The object name that ties the two functions below together: bringIntoView gives it to its
// animations, and both find them again by it.
const char *const kScrollName = "zavoraBringIntoView";
} // namespace

bool FocusNavigator::isScrolling(QQuickItem *area) const
{
    if (!area)
        return false;
    // Direct children only, so an animation of a view nested inside this one does not count.
    const auto running = area->findChildren<QPropertyAnimation *>(QLatin1String(kScrollName),
                                                                  Qt::FindDirectChildrenOnly);
    return std::any_of(running.begin(), running.end(), [](const QPropertyAnimation *a) {
        return a->state() == QAbstractAnimation::Running;
    });
}

void FocusNavigator::bringIntoView(QQuickItem *item)
{
    if (!item || !item->window() || !item->isVisible())
        return;
    QQuickItem *area = nullptr;
    // Takes the nearest ancestor that scrolls vertically; a horizontal row in between is passed
    // over.
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (p->inherits("QQuickFlickable") && scrollsVertically(p)) {
            area = p;
            break;
        }
    }
    if (!area)
        return;

    // The position is measured in the window, not in the view, and already includes the current
    // scroll offset s.
    const double top = item->mapToScene(QPointF(0, 0)).y();
    const double h = item->height();
    const double H = item->window()->height();
    const double s = area->property("contentY").toReal();
    const double origin = area->property("originY").toReal();
    double target = 0;
    if (top < 60) {
        // Puts the item's top at 80: with s = 500 and top = 20 the target is 440. Less than 50
        // from the start, the view goes all the way back instead.
        target = s - origin < 50 ? origin : s - (80 - top);
    } else if (top + h > H - 30) {
        // Puts the item's bottom 50 above the window's: with H = 720, s = 100, top = 680 and h =
        // 60 the target is 100 + 740 - 670 = 170.
        target = s + top + h - (H - 50);
    } else {
        return;
    }
    // The outer max keeps the upper bound from falling below origin when the content is shorter
    // than the view; std::clamp needs ordered bounds.
    const double maxOffset = std::max(
        origin, origin + area->property("contentHeight").toReal() - area->height());
    target = std::clamp(target, origin, maxOffset);
    if (std::abs(target - s) < 0.5)
        return;

    // Two animations would both write contentY, so earlier ones are stopped, which also deletes
    // them. The new one starts from the present offset, so a change of target midway does not
    // jump.
    const auto running = area->findChildren<QPropertyAnimation *>(QLatin1String(kScrollName),
                                                                  Qt::FindDirectChildrenOnly);
    for (QPropertyAnimation *previous : running)
        previous->stop();
    auto *animation = new QPropertyAnimation(area, "contentY", area);
    animation->setObjectName(QLatin1String(kScrollName));
    animation->setDuration(150);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(s);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
