import QtQuick
import Zavora

// Categories of the current type, with Favorites and History on top while no filter is typed.
Rectangle {
    id: sidebar

    // The state holder: categories, favourites and history counts, the selected category.
    required property AppProvider provider
    required property bool isArabic
    required property bool showFavorites
    required property bool showHistory
    // The filter typed into the sidebar's own search.
    required property string categoryQuery
    readonly property string query: categoryQuery.toLowerCase()
    readonly property alias list: list
    readonly property alias searchField: searchField

    signal categoryQueryEdited(string text)
    signal favoritesChosen()
    signal historyChosen()
    signal categoryChosen(string name)

    color: Qt.rgba(0, 0, 0, 0.35)
    clip: true

    Text {
        id: title

        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.leftMargin: 12
        text: (sidebar.isArabic ? "التصنيفات" : "Categories")
        color: AppTheme.darkTheme.text
        font.family: AppTheme.fontFamily
        font.pixelSize: 15
        font.weight: Font.Bold
    }

    TvSearchField {
        id: searchField

        objectName: "categorySearch"
        anchors.top: title.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 8
        hint: (sidebar.isArabic ? "بحث تصنيف..." : "Search...")
        onChanged: text => sidebar.categoryQueryEdited(text)
    }

    ListView {
        id: list

        objectName: "categoryList"
        anchors.top: searchField.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        spacing: 2
        reuseItems: true
        cacheBuffer: 400
        // Focus moves by the screen's rules, not by the view's current index.
        keyNavigationEnabled: false
        model: sidebar.provider ? sidebar.provider.categories : null

        header: Column {
            width: list.width
            visible: sidebar.query === ""
            height: visible ? implicitHeight : 0

            CategoryRow {
                objectName: "favoritesRow"
                width: parent.width
                glyph: "\u2665"
                label: (sidebar.isArabic ? "المفضلة" : "Favorites")
                badge: sidebar.provider ? sidebar.provider.favoritesOfType.count : 0
                highlighted: sidebar.showFavorites
                onTap: sidebar.favoritesChosen()
            }
            CategoryRow {
                objectName: "historyRow"
                width: parent.width
                glyph: "\u231A"
                label: (sidebar.isArabic ? "السجل" : "History")
                badge: sidebar.provider ? sidebar.provider.historyOfType.count : 0
                highlighted: sidebar.showHistory
                onTap: sidebar.historyChosen()
            }
            Item { width: 1; height: 4 }
        }

        delegate: CategoryRow {
            required property string name
            required property var count
            required property int index

            readonly property bool matches: sidebar.query === ""
                                            || name.toLowerCase().indexOf(sidebar.query) >= 0

            objectName: "category_" + index
            width: list.width
            visible: matches
            height: matches ? 36 : 0
            readonly property bool lockRow: !!sidebar.provider && name === sidebar.provider.catalogue.lockedRowName

            label: !lockRow ? name
                   : !sidebar.provider.lock.unlocked ? "🔒 " + (sidebar.isArabic ? "محتوى مقفل" : "Locked content")
                   : "🔓 " + (sidebar.isArabic ? "إعادة القفل" : "Lock again")
            // "الكل" counts everything; the badge shows the per-category counts (none for the
            // lock's rows: what it hides is not told).
            badge: index > 0 && !lockRow ? count : -1
            starred: sidebar.provider && name === sidebar.provider.selectedCategory
                     && !sidebar.showFavorites && !sidebar.showHistory
            highlighted: starred
            onTap: sidebar.categoryChosen(name)
        }
    }

    component CategoryRow: FocusBtn {
        id: row

        property string glyph
        property string label
        // Count shown in the badge; -1 shows none.
        property int badge: -1
        property bool highlighted
        property bool starred

        height: 36

        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            radius: 6
            color: row.highlighted ? Qt.rgba(0.18, 0.8, 0.443, 0.16) : "transparent"
        }

        Text {
            id: lead

            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            visible: row.glyph !== "" || row.starred
            width: visible ? 18 : 0
            text: row.starred ? "\u2605" : row.glyph
            color: row.starred || row.highlighted ? AppTheme.darkTheme.accentGreen
                                                  : (row.glyph === "\u2665" ? "#E74C3C" : "#BBBBBB")
            font.pixelSize: 14
        }

        Text {
            anchors.left: lead.right
            anchors.leftMargin: lead.visible ? 6 : 0
            anchors.right: countBadge.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            elide: Text.ElideRight
            maximumLineCount: 1
            color: row.highlighted ? AppTheme.darkTheme.accentGreen : AppTheme.darkTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: 13
            font.weight: row.highlighted ? Font.Bold : Font.Normal
            horizontalAlignment: Text.AlignLeft
        }

        Rectangle {
            id: countBadge

            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            visible: row.badge >= 0
            width: visible ? Math.max(22, countText.implicitWidth + 10) : 0
            height: 18
            radius: 9
            color: Qt.rgba(1, 1, 1, 0.1)

            Text {
                id: countText

                anchors.centerIn: parent
                text: row.badge
                color: "#CCCCCC"
                font.pixelSize: 11
            }
        }
    }
}
