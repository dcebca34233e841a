#include "common/focus_probe.h"
#include "common/quick_limits.h"
#include "test_core.h"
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
class TestEnv : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString value(const QString &name) const
    {
        return qEnvironmentVariable(name.toUtf8().constData());
    }
    // Empty when the focus of the item's window is sound (given up to 1 s to settle), else what is
    // wrong with it.
    Q_INVOKABLE QString focusProblem(QQuickItem *item) const { return test::settledFocusProblem(item); }
};

// Qt Quick Test cannot mark a key event as auto-repeat; long presses need it.
class KeySender : public QObject {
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

    // Types `text` into whatever has the focus, one key press and release per character.
    Q_INVOKABLE void typeText(QQuickItem *item, const QString &text) const
    {
        if (!item || !item->window())
            return;
        for (const QChar c : text) {
            const int key = c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(item->window(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(item->window(), &release);
        }
    }
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    // Same appearance as the application: bundled fonts, Material style.
    void applicationAvailable()
    {
        registerFonts();
        FocusNavigator::install();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_core.start();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        qmlRegisterSingletonInstance("ZavoraTest", 1, 0, "TestEnv", &m_env);
        qmlRegisterSingletonInstance("ZavoraTest", 1, 0, "KeySender", &m_keys);
        qmlRegisterSingletonInstance("ZavoraTest", 1, 0, "TestCore", &m_core);
        QuickLimits::registerIn("ZavoraTest");
    }

    void cleanupTestCase() { m_core.shutDown(); }

private:
    TestEnv m_env;
    KeySender m_keys;
    TestCore m_core;
};

QUICK_TEST_MAIN_WITH_SETUP(qml_shell, Setup)

#include "main.moc"
