#include "app_provider.h"
#include "api_security.h"
#include "focus_navigator.h"
#include "fonts.h"
#include "image_cache.h"
#include "mpv_player.h"
#include "video_controller.h"
#include "window_control.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <sqlite3.h>

Q_IMPORT_QML_PLUGIN(ZavoraPlugin)

namespace {

// Loads the SQLite library once and proves it works before anything depends on it.
bool initializeSqlite()
{
    if (sqlite3_initialize() != SQLITE_OK)
        return false;
    sqlite3 *probe = nullptr;
    const bool ok = sqlite3_open(":memory:", &probe) == SQLITE_OK;
    sqlite3_close(probe);
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    // mpv draws through OpenGL; another scene-graph backend would show no video.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("zavora"));
    QGuiApplication::setOrganizationName(QStringLiteral("zavora"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Zavora IPTV PRO"));

    QCommandLineParser args;
    args.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Folder that holds the player's database."),
                                     QStringLiteral("folder"));
    args.addOption(dataDir);
    args.process(app);
    if (args.isSet(dataDir))
        ApiSecurity::setDataDirectoryOverride(args.value(dataDir));

    MpvPlayer::initializeEngine();
    // libmpv starts on another thread while the rest of the start-up runs.
    const MpvPlayer::Options playerOptions = MpvPlayer::Options::fromEnvironment();
    std::future<mpv_handle *> playerCore = MpvPlayer::prepareCore(playerOptions);
    if (!initializeSqlite()) {
        qCritical("SQLite could not be initialised");
        MpvPlayer unused(playerOptions, std::move(playerCore)); // destroys the core it made
        return 1;
    }
    registerFonts();
    // Arrow keys that no item takes move the focus in their direction, in every window.
    FocusNavigator::install();
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // The engine and where its video is drawn outlive the holder; the controller goes before
    // the engine, as it holds the engine's render side.
    auto engine = std::make_unique<MpvPlayer>(playerOptions, std::move(playerCore));
    auto videoController = std::make_unique<VideoController>(engine.get(), true);
    const TmdbService tmdb;
    AppProvider::install({.database = DatabaseService::shared(),
                          .engine = engine.get(),
                          .videoController = videoController.get(),
                          .tmdb = &tmdb,
                          .backend = BackendClient::fromInstallation(),
                          .guideStartDelay = std::chrono::seconds(3)});
    int code = 0;
    {
        QQmlApplicationEngine engine;
        // The module's qmldir sits at qrc:/Zavora; without this path its QML singletons
        // (the theme) are not found.
        engine.addImportPath(QStringLiteral("qrc:/"));
        ImageCacheFactory::install(&engine, ApiSecurity::current().dataDirectory);
        // The holder is created by the first QML read of AppProvider.
        engine.load(QUrl(QStringLiteral("qrc:/Zavora/views/ZavoraApp.qml")));
        if (engine.rootObjects().isEmpty())
            return 1;
        if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first())) {
            WindowControl::instance()->attach(window);
            AppProvider::instance()->watchWindow(window);
        }
        code = app.exec();
    }
    AppProvider::destroyInstance();
    videoController.reset();
    engine.reset();
    return code;
}
