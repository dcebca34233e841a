#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

class QQmlEngine;
class QJSEngine;
#include <QtQmlIntegration/qqmlintegration.h>

// Full-screen control of the main window, shared by the home screen and the player.
class WindowControl : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool fullScreen READ isFullScreen WRITE setFullScreen NOTIFY fullScreenChanged)

public:
    static WindowControl *instance();
    static WindowControl *create(QQmlEngine *, QJSEngine *);

    // Binds to the application's main window once it exists.
    void ensureInitialized();
    void attach(QWindow *window);

    Q_INVOKABLE bool isFullScreen() const;
    Q_INVOKABLE void setFullScreen(bool on);

signals:
    void fullScreenChanged();

private:
    WindowControl() = default;
    QPointer<QWindow> m_window;
    Qt::WindowStates m_restoreState = Qt::WindowNoState;
};
