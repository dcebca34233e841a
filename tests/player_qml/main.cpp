// Qt Quick tests of the player screen on the real state holder and engine, drawing real video
// under an X server. Media are made by ffmpeg at start and served over 127.0.0.1.
#include "app_provider.h"
#include "common/focus_probe.h"
#include "common/quick_limits.h"
#include "common/real_playback.h"
#include "common/wait.h"
#include "database_service.h"
#include "fakes/media_factory.h"
#include "fakes/media_server.h"
#include "fonts.h"
#include "mpv_player.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <memory>

// What the QML tests need from C++: the media addresses, entries as the holder's records, and
// where to save screenshots.
class TestMedia : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready CONSTANT)
    Q_PROPERTY(QString shotDir READ shotDir CONSTANT)

public:
    bool ready() const { return m_server && m_server->isListening() && m_made; }
    QString shotDir() const { return qEnvironmentVariable("ZAVORA_SHOT_DIR"); }

    Q_INVOKABLE QString url(const QString &file) const { return m_server->url(file).toString(); }

    Q_INVOKABLE QVariant entry(const QString &id, const QString &name, const QString &file,
                               const QString &type, const QString &category) const
    {
        StreamModel s;
        s.id = id;
        s.name = name;
        s.url = url(file);
        s.streamType = type;
        s.categoryName = category;
        return QVariant::fromValue(s);
    }

    // The episode countdown needs autoPlay, which a fresh database reads as off.
    Q_INVOKABLE void setAutoPlay(bool on)
    {
        AppSettings s = AppProvider::instance()->settings();
        s.autoPlay = on;
        test::wait(AppProvider::instance()->updateSettings(s));
    }

    // The whole X screen as a user sees it, beside the window grab.
    Q_INVOKABLE void captureScreen(const QString &name) const
    {
        if (!shotDir().isEmpty())
            QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"),
                               QDir(shotDir()).filePath(name + QStringLiteral("_screen.png"))});
    }

    // QML and C++ must see one and the same holder.
    // Empty when the focus of the item's window is sound (given up to 1 s to settle), else what is
    // wrong with it.
    Q_INVOKABLE QString focusProblem(QQuickItem *item) const { return test::settledFocusProblem(item); }
    Q_INVOKABLE bool isSharedHolder(QObject *holder) const { return holder == AppProvider::instance(); }

    void make()
    {
        const QString dir = m_dir.path();
        QDir(dir).mkpath(QStringLiteral("series/u/p"));
        m_made = !MediaFactory::makeMultiTrackClip(dir, QStringLiteral("movie.mkv"), 60).isEmpty()
                 && !MediaFactory::makeClip(dir, QStringLiteral("series/u/p/ep1.ts"), 200).isEmpty()
                 && !MediaFactory::makeClip(dir, QStringLiteral("series/u/p/ep2.ts"), 30).isEmpty();
        m_server = std::make_unique<MediaServer>(dir);
    }

    QString host() const { return m_server->url(QString()).toString(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<MediaServer> m_server;
    bool m_made = false;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        MpvPlayer::initializeEngine();
        registerFonts();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_media.make();
        // The active playlist points at the media server, so episode addresses reach it.
        ServerProfile server;
        server.id = QStringLiteral("s1");
        server.host = m_media.host();
        server.username = QStringLiteral("u");
        server.password = QStringLiteral("p");
        server.isActive = true;
        test::wait(DatabaseService::shared()->saveServer(server));
        m_playback.install();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        qmlRegisterSingletonInstance("ZavoraPlayerTest", 1, 0, "TestMedia", &m_media);
        QuickLimits::registerIn("ZavoraPlayerTest");
    }

    void cleanupTestCase() { m_playback.tearDown(); }

private:
    TestMedia m_media;
    RealPlayback m_playback;
};

int main(int argc, char **argv)
{
    // mpv draws through OpenGL; no audio device on test machines.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    qputenv("ZAVORA_MPV_AO", "null");
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "player_qml", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "main.moc"
