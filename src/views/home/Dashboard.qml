import QtQuick
import Zavora

// The dashboard column: smart picks, continue watching, and the TMDB rows that have titles.
Flickable {
    id: dashboard

    required property var home
    readonly property var provider: home.provider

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
            home: dashboard.home
        }

        PosterRow {
            objectName: "row_continue"
            width: parent.width
            home: dashboard.home
            title: "Continue Watching ▶️"
            model: dashboard.provider.continueWatching
            stripHeight: 210
            continueWatching: true
        }

        Repeater {
            model: [
                { title: "Trending Today 🔥", list: dashboard.provider.discovery.trendingMovies, key: "trending" },
                { title: "Trending Series 📺", list: dashboard.provider.discovery.trendingSeries, key: "trendingSeries" },
                { title: "Netflix", list: dashboard.provider.discovery.netflixLatest, key: "netflix" },
                { title: "Disney+", list: dashboard.provider.discovery.disneyLatest, key: "disney" },
                { title: "Amazon Prime", list: dashboard.provider.discovery.amazonPrimeLatest, key: "amazon" },
                { title: "Shahid", list: dashboard.provider.discovery.shahidLatest, key: "shahid" },
            ]

            delegate: PosterRow {
                required property var modelData

                objectName: "row_" + modelData.key
                width: column.width
                home: dashboard.home
                title: modelData.title
                model: modelData.list
            }
        }
    }
}
