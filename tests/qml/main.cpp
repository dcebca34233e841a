#include "focus_navigator.h"
#include "fonts.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQuickTest>

// Lets the QML tests read the environment (where to save screenshots).
class TestEnv : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QString value(const QString &name) const
    {
        return qEnvironmentVariable(name.toUtf8().constData());
    }
};

// Qt Quick Test cannot mark a key event as auto-repeat; long presses need it.
class KeySender : public QObject
{
    Q_OBJECT
public:
    // Sends one key event of `type` ("press" or "release") to the item's window.
    Q_INVOKABLE void send(QQuickItem *item, const QString &type, int key, bool autoRepeat) const
    {
        if (!item || !item->window())
            return;
        const QEvent::Type t = type == QLatin1String("release") ? QEvent::KeyRelease
                                                                : QEvent::KeyPress;
        QKeyEvent event(t, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(item->window(), &event);
    }
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    // Same appearance as the application: bundled fonts, Material style.
    void applicationAvailable()
    {
        registerFonts();
        FocusNavigator::install();
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        qmlRegisterSingletonInstance("ZavoraTest", 1, 0, "TestEnv", &m_env);
        qmlRegisterSingletonInstance("ZavoraTest", 1, 0, "KeySender", &m_keys);
    }

private:
    TestEnv m_env;
    KeySender m_keys;
};

QUICK_TEST_MAIN_WITH_SETUP(qml_shell, Setup)

#include "main.moc"
