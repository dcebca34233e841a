/*
 * Keeps one window under control for the whole process, found on first use or set through attach.
 * Listeners hear of changes from the window's own state signal, not from the setter, so changes
 * made elsewhere count too.
 */
#include "window_control.h"

#include <QGuiApplication>
#include <QJSEngine>

WindowControl *WindowControl::instance()
{
    static WindowControl *s = new WindowControl();
    return s;
}

WindowControl *WindowControl::create(QQmlEngine *, QJSEngine *)
{
    // The engine would otherwise own the singleton and could delete the object that instance()
    // keeps returning.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void WindowControl::ensureInitialized()
{
    if (m_window)
        return;
    const auto windows = QGuiApplication::topLevelWindows();
    if (!windows.isEmpty())
        attach(windows.first());
}

void WindowControl::attach(QWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (m_window)
        connect(m_window, &QWindow::windowStateChanged, this, &WindowControl::fullScreenChanged);
    emit fullScreenChanged();
}

bool WindowControl::isFullScreen() const
{
    return m_window && (m_window->windowStates() & Qt::WindowFullScreen);
}

void WindowControl::setFullScreen(bool on)
{
    ensureInitialized();
    if (!m_window || on == isFullScreen())
        return;
    if (on) {
        // The other states are kept for the way back: a maximized window returns to maximized.
        m_restoreState = m_window->windowStates() & ~Qt::WindowFullScreen;
        m_window->setWindowStates(m_restoreState | Qt::WindowFullScreen);
    } else {
        m_window->setWindowStates(m_restoreState);
    }
}
