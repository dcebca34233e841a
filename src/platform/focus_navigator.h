#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

class QKeyEvent;
class QQuickWindow;

// Attached marker of a traversal group: directional moves that start inside it stay inside it.
// Popups are groups by themselves.
class FocusNavigationAttached : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool group READ group WRITE setGroup NOTIFY groupChanged)

public:
    explicit FocusNavigationAttached(QObject *parent)
        : QObject(parent) {}
    bool group() const { return m_group; }
    void setGroup(bool group);

signals:
    void groupChanged();

private:
    bool m_group = false;
};

class FocusNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Only the attached FocusNavigation.group is used")
    QML_ATTACHED(FocusNavigationAttached)

public:
    static FocusNavigationAttached *qmlAttachedProperties(QObject *object)
    {
        return new FocusNavigationAttached(object);
    }
};

// Directional focus traversal, which Qt Quick lacks. Installed once on the application: an
// arrow key sent to a Quick window is first delivered as usual, and only when no item accepted
// it does the focus move to the nearest focusable item in that direction, inside the current
// traversal group. Directions are visual (scene coordinates), so mirrored layouts need nothing
// extra.
//
// Focusable means: `activeFocusOnTab` set, effectively visible and enabled, not empty.
class FocusNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Whether the user drives the app by keys (a remote) rather than by touch or mouse: the last
    // input was a key press. Narrow windows draw the focus only then.
    Q_PROPERTY(bool keyboardActive READ keyboardActive NOTIFY keyboardActiveChanged)

public:
    static FocusNavigator *instance();
    static FocusNavigator *create(QQmlEngine *, QJSEngine *);
    // Starts watching every window's arrow keys; call once after the application object.
    static void install();

    // Moves the focus from `from` one step in the direction of the arrow `key`; false when
    // there is no item that way (the focus stays).
    Q_INVOKABLE bool move(QQuickItem *from, int key);
    // The next or previous focusable item of the group in reading order (no wrap-around).
    Q_INVOKABLE bool focusNext(QQuickItem *from);
    Q_INVOKABLE bool focusPrevious(QQuickItem *from);
    // The item `move` would pick, without moving.
    Q_INVOKABLE QQuickItem *candidate(QQuickItem *from, int key) const;
    // The traversal group that holds `item` (a marked group, a popup, else the window's root).
    Q_INVOKABLE QQuickItem *groupOf(QQuickItem *item) const;
    // Every focusable item of the group, in reading order.
    Q_INVOKABLE QList<QQuickItem *> focusables(QQuickItem *group) const;
    // Scrolls the nearest vertically scrolling ancestor so that `item` is comfortably visible:
    // a top edge closer than 60 to the window's top lands at 80 (or the list goes back to its
    // start when it was scrolled by less than 50); a bottom edge closer than 30 to the window's
    // bottom lands 50 above it. Animated over 150 ms.
    Q_INVOKABLE void bringIntoView(QQuickItem *item);
    // Whether a scroll bringIntoView started is still moving `area`.
    Q_INVOKABLE bool isScrolling(QQuickItem *area) const;

    bool keyboardActive() const { return m_keyboardActive; }
    void setKeyboardActive(bool active);

signals:
    void keyboardActiveChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusNavigator(QObject *parent = nullptr);
    bool step(QQuickItem *from, bool forward);

    bool m_delivering = false;
    bool m_keyboardActive = false;
};
