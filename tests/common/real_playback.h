#pragma once

#include "app_provider.h"
#include "database_service.h"
#include "mpv_player.h"
#include "video_controller.h"

#include <memory>

// The engine, video controller and TMDB client of the application, installed under the shared
// holder as main() does, for scenes that really play.
class RealPlayback {
public:
    void install()
    {
        m_engine = std::make_unique<MpvPlayer>();
        m_controller = std::make_unique<VideoController>(m_engine.get(), true);
        AppProvider::install({.database = DatabaseService::shared(),
                              .engine = m_engine.get(),
                              .videoController = m_controller.get(),
                              .tmdb = &m_tmdb});
    }

    // The holder first, then the controller (it holds the engine's render side), then the engine.
    void tearDown()
    {
        AppProvider::destroyInstance();
        m_controller.reset();
        m_engine.reset();
    }

private:
    std::unique_ptr<MpvPlayer> m_engine;
    std::unique_ptr<VideoController> m_controller;
    const TmdbService m_tmdb;
};
