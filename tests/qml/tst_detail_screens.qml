// The movie and series pages on the real state holder: the series' seasons from a fake panel,
// the TMDB panel from a fake TMDB, both on 127.0.0.1; driven by the keys of a remote.
import QtQuick
import QtQuick.Controls
import QtTest
import Zavora
import ZavoraTest

TestCase {
    id: testCase

    name: "DetailScreens"
    when: windowShown
    visible: true
    width: 1280
    height: 720

    function cleanupTestCase() {
        TestCore.drain()
    }

    readonly property var panelServer: ({ id: "1", name: "Home panel", type: "xtream", host: TestCore.panelHost,
                                          username: TestCore.panelUser, password: TestCore.panelPassword,
                                          isActive: 1 })

    Component {
        id: movieComponent

        MovieDetailScreen {}
    }

    Component {
        id: seriesComponent

        SeriesDetailScreen {}
    }

    SignalSpy {
        id: closed

        signalName: "closeRequested"
    }

    function make(component, entryMap, options) {
        const provider = TestCore.make(Object.assign({ servers: [panelServer], tmdb: true, entries: [entryMap] },
                                                     options || {}))
        const screen = createTemporaryObject(component, testCase, {
            provider: provider, entry: TestCore.entry(entryMap), width: testCase.width, height: testCase.height
        })
        verify(screen)
        screen.forceActiveFocus()
        closed.clear()
        closed.target = screen
        return { provider: provider, screen: screen }
    }

    function pressKey(k) {
        keyClick(k)
        const problem = TestEnv.focusProblem(testCase)
        verify(problem === "", "after key " + k + ": " + problem)
    }

    function texts(item, name) {
        const out = []
        const walk = node => {
            for (let i = 0; i < node.children.length; ++i) {
                const c = node.children[i]
                if (c.objectName === name && c.visible)
                    out.push(c)
                walk(c)
            }
        }
        walk(item)
        return out
    }

    function shoot(name) {
        const dir = TestEnv.value("ZAVORA_SCREENSHOT_DIR")
        if (dir === "")
            return
        waitForRendering(testCase, Limits.timeout())
        let saved = null
        verify(testCase.Window.contentItem.grabToImage(result => {
            saved = result.saveToFile(dir + "/" + name + ".png")
        }))
        tryVerify(() => saved !== null, Limits.timeout())
    }

    // Left and Right both move forward through play, favourite and the resting position; OK
    // acts on the position; the favourite label follows at once.
    function test_movieKeys_data() {
        return [{ tag: "ar", language: "ar" }, { tag: "en", language: "en" }]
    }

    function test_movieKeys(data) {
        const made = make(movieComponent, { id: "2001", name: "Movie 1 4K", streamType: "movie",
                                            categoryName: "Drama", rating: "0.0" },
                          { settings: { language: data.language } })
        const screen = made.screen
        compare(screen.focusedAction, 0)
        verify(findChild(screen, "playButton").showsFocus)
        // No rating chip for "0.0"; the quality label from the name.
        compare(findChild(screen, "chip_rating"), null)
        verify(findChild(screen, "chip_quality"))
        for (const k of [Qt.Key_Left, Qt.Key_Left, Qt.Key_Left])
            pressKey(k)
        compare(screen.focusedAction, 0)
        pressKey(Qt.Key_Right)
        compare(screen.focusedAction, 1)
        const favorite = findChild(screen, "favoriteButton")
        verify(favorite.showsFocus)
        compare(favorite.label, "مفضلة")
        pressKey(Qt.Key_Return)
        tryCompare(favorite, "label", "إزالة", Limits.timeout())
        verify(made.provider.isFavorite("2001"))
        pressKey(Qt.Key_Return)
        tryCompare(favorite, "label", "مفضلة", Limits.timeout())
        pressKey(Qt.Key_Left)
        compare(screen.focusedAction, 2)
        compare(closed.count, 0)
        pressKey(Qt.Key_Return)
        compare(closed.count, 1)
    }

    function test_moviePlays() {
        const made = make(movieComponent, { id: "2001", name: "Movie 1", streamType: "movie" })
        TestCore.clearCalls()
        keyClick(Qt.Key_Return)
        tryVerify(() => TestCore.calls().indexOf("open:2001") >= 0, Limits.timeout(5000))
        keyClick(Qt.Key_Escape)
        compare(closed.count, 1)
    }

    // Down from the actions reaches the trailer, then the cast cards by the reading direction;
    // Up goes back. One item draws the focus at every step.
    function test_moviePanelFocus_data() {
        return [{ tag: "ar", language: "ar", forward: Qt.Key_Left, backward: Qt.Key_Right },
                { tag: "en", language: "en", forward: Qt.Key_Right, backward: Qt.Key_Left }]
    }

    function test_moviePanelFocus(data) {
        TestCore.setTmdbTitle("movie", 11, "An overview")
        const made = make(movieComponent, { id: "2001", name: "Movie 1 (2019)", streamType: "movie" },
                          { settings: { language: data.language } })
        const screen = made.screen
        const panel = screen.metadata
        tryVerify(() => panel.hasDetails, Limits.timeout(5000))
        compare(panel.focusableCount, 4)
        compare(findChild(panel, "tmdbOverview").text, "An overview")
        pressKey(Qt.Key_Down)
        compare(screen.panelFocus, 0)
        verify(findChild(panel, "trailerButton").showsFocus)
        verify(!findChild(screen, "playButton").showsFocus)
        pressKey(data.forward)
        compare(panel.castFocus, 0)
        pressKey(data.forward)
        pressKey(data.forward)
        pressKey(data.forward) // clamped at the last card
        compare(panel.castFocus, 2)
        shoot(data.language + "_movie_cast_focus")
        pressKey(data.backward)
        compare(panel.castFocus, 1)
        pressKey(Qt.Key_Up)
        compare(screen.panelFocus, 0)
        pressKey(Qt.Key_Up)
        compare(screen.panelFocus, -1)
        verify(findChild(screen, "playButton").showsFocus)
    }

    // A newer title's load wins over an older answer that arrives later.
    function test_staleAnswerIsDropped() {
        TestCore.setTmdbTitle("movie", 21, "Old title", 800)
        TestCore.setTmdbTitle("tv", 22, "New title", 0)
        const made = make(movieComponent, { id: "2001", name: "Movie 1", streamType: "movie" })
        const panel = made.screen.metadata
        tryVerify(() => panel.isLoading, Limits.timeout(2000))
        panel.kind = "tv"
        tryVerify(() => panel.hasDetails, Limits.timeout(5000))
        compare(findChild(panel, "tmdbOverview").text, "New title")
        // Once the old answer has reached the holder, it still shows the new one.
        TestCore.waitForTmdbAnswers()
        compare(findChild(panel, "tmdbOverview").text, "New title")
    }

    // Without TMDB configured the panel stays empty and nothing is asked.
    function test_noTmdbNoRequest() {
        const before = TestCore.tmdbRequests()
        const made = make(movieComponent, { id: "2001", name: "Movie 1", streamType: "movie" }, { tmdb: false })
        TestCore.settle()
        verify(!made.screen.metadata.hasDetails)
        verify(!made.screen.metadata.isLoading)
        compare(TestCore.tmdbRequests(), before)
        pressKey(Qt.Key_Down) // nothing to go to
        compare(made.screen.panelFocus, -1)
    }

    function openSeries(language, seasons, episodes) {
        TestCore.setSeriesInfo("3001", seasons, episodes)
        const made = make(seriesComponent, { id: "3001", name: "Series 1", streamType: "series", isSeries: true },
                          { settings: { language: language } })
        tryVerify(() => !made.screen.isLoadingDetail, Limits.timeout(5000))
        return made
    }

    // The grid's arrows: rows by Up/Down (clamped), the reading direction sideways, the season
    // changing at the grid's edge.
    function test_seriesKeys_data() {
        return [{ tag: "ar", language: "ar", forward: Qt.Key_Left, backward: Qt.Key_Right },
                { tag: "en", language: "en", forward: Qt.Key_Right, backward: Qt.Key_Left }]
    }

    function test_seriesKeys(data) {
        const screen = openSeries(data.language, 2, 12).screen
        shoot(data.language + "_series_landscape")
        compare(screen.seasons.length, 2)
        compare(screen.seasonNumber, 1)
        compare(screen.currentEpisodes.length, 12)
        compare(screen.focusedEpisode, 0)
        pressKey(data.forward)
        compare(screen.focusedEpisode, 1)
        pressKey(data.backward)
        compare(screen.focusedEpisode, 0)
        pressKey(Qt.Key_Down)
        compare(screen.focusedEpisode, 5)
        pressKey(Qt.Key_Down)
        compare(screen.focusedEpisode, 10)
        pressKey(Qt.Key_Down)
        compare(screen.focusedEpisode, 11)
        pressKey(Qt.Key_Up)
        compare(screen.focusedEpisode, 6)
        // The last column of season 1: forward selects season 2.
        pressKey(Qt.Key_Up)
        compare(screen.focusedEpisode, 1)
        for (let i = 0; i < 3; ++i)
            pressKey(data.forward)
        compare(screen.focusedEpisode, 4)
        shoot(data.language + "_series_grid")
        pressKey(data.forward)
        compare(screen.seasonNumber, 2)
        compare(screen.focusedEpisode, 0)
        // The first column of season 2: backward goes back to season 1.
        pressKey(data.backward)
        compare(screen.seasonNumber, 1)
        // Season 2's last column: nothing further.
        pressKey(data.forward)
        pressKey(data.forward)
        pressKey(data.forward)
        pressKey(data.forward)
        pressKey(data.forward)
        compare(screen.seasonNumber, 2)
        for (let i = 0; i < 4; ++i)
            pressKey(data.forward)
        pressKey(data.forward)
        compare(screen.seasonNumber, 2)
        compare(screen.focusedEpisode, 4)
        pressKey(Qt.Key_Escape)
        compare(closed.count, 1)
    }

    // OK plays the focused episode and hands the season to playback, which then offers the next.
    function test_episodePlaysAndNextIsOffered() {
        const made = openSeries("en", 2, 3)
        const screen = made.screen
        TestCore.clearCalls()
        pressKey(Qt.Key_Right)
        pressKey(Qt.Key_Return)
        tryVerify(() => TestCore.calls().indexOf("open:1002") >= 0, Limits.timeout(5000))
        compare(made.provider.episodeIndex, 1)
        compare(made.provider.episodeList.length, 3)
        compare(made.provider.seriesName, "Series 1")
        compare(made.provider.currentStream.name, "Series 1 - " + screen.currentEpisodes[1].title)
        verify(made.provider.currentStream.url.indexOf("/series/user/P%26Q/1002.") > 0)
        verify(PlayerRules.hasNextEpisode(made.provider.episodeIndex, made.provider.episodeList.length))
        made.provider.playNextEpisodeQml()
        tryVerify(() => TestCore.calls().indexOf("open:1003") >= 0, Limits.timeout(5000))
    }

    // Taller than wide: one column, the series in three columns with the season pill; the same
    // keys. Both languages, for the screenshots.
    function test_portrait_data() {
        return [{ tag: "ar", language: "ar" }, { tag: "en", language: "en" }]
    }

    function test_portrait(data) {
        TestCore.setTmdbTitle("movie", 31, "A portrait overview")
        TestCore.setSeriesInfo("3001", 2, 7)
        const provider = TestCore.make({ servers: [panelServer], tmdb: true, settings: { language: data.language },
                                         entries: [{ id: "2001", name: "Movie 1 (2019)", streamType: "movie",
                                                     categoryName: "Drama", rating: "7.4" }] })
        const movie = createTemporaryObject(movieComponent, testCase, {
            provider: provider, entry: TestCore.entry({ id: "2001", name: "Movie 1 (2019)", streamType: "movie",
                                                        categoryName: "Drama", rating: "7.4" }),
            width: 380, height: 710
        })
        movie.forceActiveFocus()
        verify(movie.portrait)
        tryVerify(() => movie.metadata.hasDetails, Limits.timeout(5000))
        pressKey(Qt.Key_Right)
        compare(movie.focusedAction, 1)
        shoot(data.language + "_movie_portrait")
        movie.destroy()

        const series = createTemporaryObject(seriesComponent, testCase, {
            provider: provider, entry: TestCore.entry({ id: "3001", name: "Series 1", streamType: "series",
                                                        categoryName: "Drama", isSeries: true }),
            width: 380, height: 710
        })
        series.forceActiveFocus()
        tryVerify(() => !series.isLoadingDetail, Limits.timeout(5000))
        compare(series.columns, 3)
        verify(findChild(series, "seasonPill").visible)
        pressKey(Qt.Key_Down)
        compare(series.focusedEpisode, 3)
        shoot(data.language + "_series_portrait")
    }

    // No Xtream answer (an M3U playlist): the entry's information and "No episodes".
    function test_noEpisodes() {
        const provider = TestCore.make({ servers: [{ id: "2", name: "List", type: "m3u", url: TestCore.playlistUrl,
                                                     isActive: 1 }] })
        const screen = createTemporaryObject(seriesComponent, testCase, {
            provider: provider, entry: TestCore.entry({ id: "s9", name: "Lonely", streamType: "series", isSeries: true }),
            width: testCase.width, height: testCase.height
        })
        tryVerify(() => !screen.isLoadingDetail, Limits.timeout(5000))
        verify(findChild(screen, "noEpisodes").visible)
        compare(findChild(screen, "noEpisodes").text, "لا توجد حلقات")
    }
}
