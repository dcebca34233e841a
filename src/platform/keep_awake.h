#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Keeps the display from sleeping while `active` is true (a video plays). Windows asks the
// power manager; Linux desktops ask the session's screen saver over D-Bus when it is there.
// Anywhere else it does nothing.
class KeepAwake : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)

public:
    explicit KeepAwake(QObject *parent = nullptr);
    ~KeepAwake() override;

    bool isActive() const { return m_active; }
    void setActive(bool active);

Q_SIGNALS:
    void activeChanged();

private:
    void inhibit();
    void release();

    bool m_active = false;
    quint32 m_cookie = 0;    // the screen saver's handle of our request; 0 for none
    bool m_released = false; // a release came before the screen saver's answer
};
