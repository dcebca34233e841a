/*
 * Turns one boolean into a request that the display stay on, and takes it back when the boolean
 * drops or the object dies. On Windows both directions are direct calls. Over D-Bus the answer
 * arrives later with a cookie that release needs, so m_cookie and m_released cover a release that
 * overtakes the answer.
 */
#include "keep_awake.h"

#include <QPointer>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(ZAVORA_HAVE_DBUS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace {
#if defined(ZAVORA_HAVE_DBUS) && !defined(Q_OS_WIN)
const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
#endif
} // namespace

KeepAwake::KeepAwake(QObject *parent)
    : QObject(parent)
{
}

KeepAwake::~KeepAwake()
{
    if (m_active)
        release();
}

void KeepAwake::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        inhibit();
    else
        release();
    Q_EMIT activeChanged();
}

void KeepAwake::inhibit()
{
#if defined(Q_OS_WIN)
    // ES_CONTINUOUS makes the state last until this same thread sets another, so release must run
    // on the thread that called inhibit.
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
#elif defined(ZAVORA_HAVE_DBUS)
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    m_released = false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Inhibit"));
    call << QStringLiteral("Zavora") << QStringLiteral("Playing video");
    // Asynchronous: a screen saver that does not answer must not hold up the interface.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<quint32> reply = *w;
        if (reply.isError())
            return;
        m_cookie = reply.value();
        // The release came while the call was pending and found no cookie to hand back, so it runs
        // again now.
        if (m_released)
            release();
    });
#endif
}

void KeepAwake::release()
{
#if defined(Q_OS_WIN)
    SetThreadExecutionState(ES_CONTINUOUS);
#elif defined(ZAVORA_HAVE_DBUS)
    m_released = true;
    if (m_cookie == 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("UnInhibit"));
    // Zeroing the cookie while sending it keeps a second release from handing back the same one.
    call << std::exchange(m_cookie, 0u);
    QDBusConnection::sessionBus().asyncCall(call);
#endif
}
