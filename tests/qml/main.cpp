#include "fonts.h"

#include <QObject>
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

class Setup : public QObject
{
    Q_OBJECT
public slots:
    // Same appearance as the application: bundled fonts, Material style.
    void applicationAvailable()
    {
        registerFonts();
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        qmlRegisterSingletonInstance("ZavoraTest", 1, 0, "TestEnv", &m_env);
    }

private:
    TestEnv m_env;
};

QUICK_TEST_MAIN_WITH_SETUP(qml_shell, Setup)

#include "main.moc"
