import QtQuick
import Zavora

// The dashboard column: smart picks, continue watching, and the TMDB rows that have titles.
// What a tap leads to is the screen's to decide; the column reports it.
Flickable {
    id: dashboard

    required property Discovery discovery
    required property Library library
    required property bool isArabic
    // Scroll positions of the rows by title, kept by the screen across rebuilds.
    property var scrollMemory: ({})

    signal smartPickRequested(string type)
    // A poster of continue watching, and a poster of a TMDB row.
    signal continueTapped(var entry)
    signal posterTapped(var entry)
    signal favoriteToggled(var entry)

    objectName: "dashboard"
    contentHeight: column.height + 24
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick

    Column {
        id: column

        x: 12
        y: 8
        width: dashboard.width - 24
        spacing: 14

        SmartPickRow {
            width: parent.width
            isArabic: dashboard.isArabic
            onPicked: type => dashboard.smartPickRequested(type)
        }

        PosterRow {
            objectName: "row_continue"
            width: parent.width
            library: dashboard.library
            scrollMemory: dashboard.scrollMemory
            title: "Continue Watching ▶️"
            model: dashboard.library ? dashboard.library.continueWatching : null
            stripHeight: 210
            continueWatching: true
            onTapped: entry => dashboard.continueTapped(entry)
        }

        Repeater {
            model: dashboard.discovery ? [
                { title: "Trending Today 🔥", list: dashboard.discovery.trendingMovies, key: "trending" },
                { title: "Trending Series 📺", list: dashboard.discovery.trendingSeries, key: "trendingSeries" },
                { title: "Netflix", list: dashboard.discovery.netflixLatest, key: "netflix" },
                { title: "Disney+", list: dashboard.discovery.disneyLatest, key: "disney" },
                { title: "Amazon Prime", list: dashboard.discovery.amazonPrimeLatest, key: "amazon" },
                { title: "Shahid", list: dashboard.discovery.shahidLatest, key: "shahid" },
            ] : []

            delegate: PosterRow {
                required property var modelData

                objectName: "row_" + modelData.key
                width: column.width
                scrollMemory: dashboard.scrollMemory
                title: modelData.title
                model: modelData.list
                onTapped: entry => dashboard.posterTapped(entry)
                onFavoriteToggled: entry => dashboard.favoriteToggled(entry)
            }
        }
    }
}
