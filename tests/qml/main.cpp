#include "common/focus_probe.h"
#include "focus_navigator.h"
#include "fonts.h"
#include "list_models.h"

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

// Real list models for the stand-in state holder, so screens see the same rows and roles.
class TestModels : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE ServerListModel *serverList()
    {
        auto *model = new ServerListModel(this);
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
        return model;
    }
    // A profile from its stored form; "playlistPassword" sets the backend's lock.
    Q_INVOKABLE ServerProfile profile(const QVariantMap &map) const
    {
        ServerProfile p = ServerProfile::fromMap(map);
        if (map.contains(QStringLiteral("playlistPassword")))
            p.playlistPassword = map.value(QStringLiteral("playlistPassword")).toString();
        return p;
    }
    Q_INVOKABLE void setServers(ServerListModel *model, const QVariantList &maps) const
    {
        QList<ServerProfile> rows;
        for (const QVariant &m : maps)
            rows.append(profile(m.toMap()));
        model->replace(rows);
    }
    // Replaces the row with the profile's id, or appends the profile.
    Q_INVOKABLE void putServer(ServerListModel *model, const ServerProfile &p) const
    {
        QList<ServerProfile> rows = model->rows();
        auto it = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.id == p.id; });
        if (it != rows.end())
            *it = p;
        else
            rows.append(p);
        model->replace(rows);
    }
    Q_INVOKABLE void removeServer(ServerListModel *model, const QString &id) const
    {
        QList<ServerProfile> rows = model->rows();
        rows.removeIf([&](const ServerProfile &r) { return r.id == id; });
        model->replace(rows);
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
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        qmlRegisterSingletonInstance("ZavoraTest", 1, 0, "TestEnv", &m_env);
        qmlRegisterSingletonInstance("ZavoraTest", 1, 0, "KeySender", &m_keys);
        qmlRegisterSingletonInstance("ZavoraTest", 1, 0, "TestModels", &m_models);
    }

private:
    TestEnv m_env;
    KeySender m_keys;
    TestModels m_models;
};

QUICK_TEST_MAIN_WITH_SETUP(qml_shell, Setup)

#include "main.moc"
