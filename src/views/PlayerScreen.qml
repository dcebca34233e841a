import QtQuick
import QtQuick.Controls
import Zavora

// The full-window player. It plays whatever the state holder's currentStream holds; the caller
// started playStream before pushing it. Leaving always goes through _exitPlayer, which stops
// playback first.
FocusScope {
    id: screen

    objectName: "playerScreen"

    // The state holder; tests hand in their own.
    property AppProvider provider: AppProvider

    // Emitted when the screen has stopped playback and wants to go (the stack pops it).
    signal closeRequested()

    readonly property PlayerEngine engine: provider ? provider.player : null
    readonly property var stream: provider ? provider.currentStream : null
    // A past programme of a channel, from its archive: it plays like a recording.
    readonly property var archive: provider && provider.playback ? provider.playback.archive : ({})
    readonly property bool isArchive: archive.title !== undefined
    readonly property bool isLive: !!stream && stream.streamType === "live" && !isArchive
    readonly property bool isEpisode: !!stream && stream.streamType === "series"
    readonly property var settings: provider ? provider.settings : null

    // --- screen state
    property bool isOpen: true
    property bool controlsVisible: false
    property bool trackMenuVisible: false
    property bool isPlaying: true
    property real position: 0
    property real duration: 0
    property bool countdownActive: false
    property int countdownSeconds: 10
    property bool skipIntroAvailable: true
    property bool introSkipped: false
    property int focusedButton: 0
    property int menuTab: 0
    property int menuRow: 0
    property int selectedSubtitle: -1
    property int selectedAudio: 0
    property var subtitleLabels: []
    property var audioLabels: []
    property bool bannerVisible: false
    property string bannerText: ""
    property string fitMode: "contain"

    readonly property bool hasLastChannel: isLive && !!provider && !!provider.playback
                                           && !!provider.playback.previousChannel
    readonly property var buttons: PlayerRules.controlButtons(isLive, isEpisode, isPlaying, fitMode, isArchive,
                                                              hasLastChannel)
    readonly property bool exitDialogVisible: exitDialog.visible
    readonly property bool skipIntroShown: skipIntroAvailable && !introSkipped && !!stream && !isLive && !isArchive
                                           && PlayerRules.skipIntroShown(position)

    // --- formatting

    function _fmt(seconds: real): string {
        return PlayerRules.clockText(seconds)
    }

    // --- controls

    function _runButton(index: int): void {
        const button = buttons[index]
        if (!button)
            return
        switch (button.id) {
        case "subtitles":
            _loadTracks()
            trackMenuVisible = true
            controlsVisible = false
            menuRow = 0
            hideTimer.stop()
            break
        case "live":
            // Back to the channel as it airs; the row changes under the focus, so it closes.
            provider.playStreamQml(stream)
            _hideAll()
            break
        case "previous":
            _changeChannel(-1)
            break
        case "next":
            _changeChannel(1)
            break
        case "lastChannel":
            _lastChannel()
            break
        case "back30":
            provider.seekRelative(-30)
            break
        case "forward30":
            provider.seekRelative(30)
            break
        case "playPause":
            _togglePlay()
            break
        case "nextEpisode":
            _playNextEpisode()
            break
        case "fit":
            _toggleFit()
            break
        case "fullscreen":
            WindowControl.setFullScreen(!WindowControl.isFullScreen())
            break
        }
    }

    function _togglePlay(): void {
        provider.togglePlayPause()
        isPlaying = !isPlaying
    }

    function _toggleFit(): void {
        fitMode = fitMode === "contain" ? "cover" : "contain"
    }

    function _showControlsBriefly(): void {
        controlsVisible = true
        trackMenuVisible = false
        // Play/pause takes the focus, wherever the row puts it.
        focusedButton = Math.max(0, buttons.findIndex(b => b.isPrimary))
        hideTimer.restart()
    }

    function _hideAll(): void {
        controlsVisible = false
        trackMenuVisible = false
        hideTimer.stop()
    }

    // --- keys

    function _handleKey(event): void {
        if (event.isAutoRepeat)
            return
        const key = event.key
        if (key === Qt.Key_Guide && (isLive || isArchive)) {
            // The guide opens over the player; leaving it comes back here.
            event.accepted = true
            const win = ApplicationWindow.window
            if (win && typeof win.push === "function")
                win.push(Qt.resolvedUrl("GuideScreen.qml"), { provider: provider, overPlayer: true })
            return
        }
        if (isLive && !trackMenuVisible && numberBox.handleKey(event)) {
            event.accepted = true
            return
        }
        if (isLive && RemoteKeys.isLastChannel(key)) {
            event.accepted = true
            _lastChannel()
            return
        }
        if (trackMenuVisible) {
            trackMenu.handleKey(key)
            event.accepted = true
            return
        }
        if (controlsVisible) {
            hideTimer.restart()
            event.accepted = true
            if (RemoteKeys.isBack(key))
                _hideAll()
            else if (key === Qt.Key_Left) {
                if (focusedButton > 0)
                    focusedButton -= 1
            } else if (key === Qt.Key_Right) {
                if (focusedButton < buttons.length - 1)
                    focusedButton += 1
            } else if (RemoteKeys.isOk(key))
                _runButton(focusedButton)
            return
        }
        if (RemoteKeys.isOk(key)) {
            _showControlsBriefly()
        } else if (RemoteKeys.isBack(key)) {
            if (isLive)
                _exitPlayer()
            else
                _confirmExit()
        } else if (key === Qt.Key_Left) {
            if (!isLive)
                provider.seekRelative(-30)
        } else if (key === Qt.Key_Right) {
            if (!isLive)
                provider.seekRelative(30)
        } else if (key === Qt.Key_Up) {
            if (isLive)
                _changeChannel(-1)
            else
                _showControlsBriefly()
        } else if (key === Qt.Key_Down) {
            if (isLive)
                _changeChannel(1)
            else
                _showControlsBriefly()
        } else {
            return
        }
        event.accepted = true
    }

    // --- pointer

    function _tap(): void {
        if (trackMenuVisible)
            trackMenuVisible = false
        else if (controlsVisible)
            _hideAll()
        else
            _showControlsBriefly()
    }

    function _doubleTap(x: real): void {
        if (x < width / 3)
            provider.seekRelative(-10)
        else if (x > width * 2 / 3)
            provider.seekRelative(10)
        else
            _togglePlay()
        _showControlsBriefly()
    }

    function _swipe(velocityX: real): void {
        if (velocityX > 300)
            provider.seekRelative(-15)
        else if (velocityX < -300)
            provider.seekRelative(15)
    }

    // --- ticking, intro and next episode

    function _tick(): void {
        if (!isOpen || !provider)
            return
        if (engine) {
            position = engine.position
            duration = engine.duration
            isPlaying = engine.playing
        }
        if (!introSkipped && Math.floor(position) > PlayerRules.introEnd)
            skipIntroAvailable = false
        if (!stream || isLive || !isEpisode || countdownActive)
            return
        if (!PlayerRules.nextEpisodeDue(duration, position))
            return
        if (settings && settings.autoPlay)
            _startNextCountdown()
    }

    function _hasNextEpisode(): bool {
        return PlayerRules.hasNextEpisode(provider.episodeIndex, (provider.episodeList || []).length)
    }

    function _startNextCountdown(): void {
        if (countdownActive || !_hasNextEpisode())
            return
        countdownActive = true
        countdownSeconds = 10
        countdownTimer.restart()
    }

    function _playNextEpisode(): void {
        if (!_hasNextEpisode())
            return
        countdownActive = false
        introSkipped = false
        skipIntroAvailable = true
        countdownTimer.stop()
        provider.playNextEpisodeQml()
    }

    function _cancelNextEpisode(): void {
        countdownTimer.stop()
        countdownActive = false
    }

    function _skipIntro(): void {
        provider.seekTo(PlayerRules.introEnd)
        introSkipped = true
        skipIntroAvailable = false
        _keysToScreen(skipIntro)
    }

    // Gives the keys back to the screen from an item of its scope. The scope hands its active focus
    // to the child that last had it, so that child lets go first, or a hidden button would keep
    // taking OK.
    function _keysToScreen(item: Item): void {
        item.focus = false
        screenFocus.forceActiveFocus()
    }

    // --- channels

    function _changeChannel(step: int): void {
        const list = provider.filteredStreams
        const count = list ? list.count : 0
        if (count === 0)
            return
        let current = -1
        const id = stream ? stream.id : undefined
        for (let i = 0; i < count && current < 0; ++i) {
            if (list.get(i).id === id)
                current = i
        }
        const entry = list.get(PlayerRules.neighbourIndex(current, step, count))
        provider.playStreamQml(entry)
        _showBanner(entry.name)
    }

    function _showBanner(name: string): void {
        bannerText = name
        bannerVisible = true
        bannerTimer.restart()
    }

    // Back to the channel played before; the controls' row changes under the focus, so it closes.
    function _lastChannel(): void {
        const previous = provider.playback.previousChannel
        if (!previous)
            return
        provider.playLastChannelQml().then(played => {
            if (played && screen)
                screen._showBanner(previous.name)
        })
        if (controlsVisible)
            _hideAll()
    }

    // --- tracks

    function _engineTracks(type: string): var {
        const all = engine && engine.tracks ? engine.tracks : []
        return all.filter(t => t.type === type)
    }

    function _label(track): string {
        if (track.title)
            return track.title
        if (track.lang)
            return track.lang
        return "Track " + track.id
    }

    function _loadTracks(): void {
        if (!isOpen)
            return
        subtitleLabels = _engineTracks("sub").map(_label)
        audioLabels = _engineTracks("audio").map(_label)
    }

    function _selectSub(index: int): void {
        if (engine) {
            if (index === -1) {
                engine.setTrack("sub", "no")
            } else {
                const subs = _engineTracks("sub")
                if (index < subs.length)
                    engine.setTrack("sub", subs[index].id)
            }
        }
        selectedSubtitle = index
    }

    function _selectAudio(index: int): void {
        if (engine) {
            const audio = _engineTracks("audio")
            if (index < audio.length)
                engine.setTrack("audio", audio[index].id)
        }
        selectedAudio = index
    }

    // Appearance items 0..7 of the track menu.
    function _applyAppearance(item: int): void {
        if (!settings)
            return
        const next = PlayerRules.appearanceAfter(item, settings.subtitleSize, settings.subtitleColor,
                                                 settings.subtitleBackground)
        if (next)
            provider.updateSubtitleStyleQml(next.size, next.color, next.background)
    }

    // --- leaving

    function _confirmExit(): void {
        hideTimer.stop()
        exitDialog.open()
    }

    function _exitPlayer(): void {
        const task = provider.stopPlaybackQml()
        const leave = () => {
            if (!screen || !screen.isOpen)
                return
            closeTimer.start()
        }
        if (task && task.then)
            task.then(leave)
        else
            leave()
    }

    function _close(): void {
        if (!isOpen)
            return
        closeRequested()
        if (StackView.view)
            StackView.view.pop()
    }

    Component.onCompleted: screenFocus.forceActiveFocus()

    Component.onDestruction: {
        isOpen = false
        hideTimer.stop()
        tickTimer.stop()
        bannerTimer.stop()
        countdownTimer.stop()
        WindowControl.setFullScreen(false)
    }

    Timer {
        id: hideTimer
        interval: 6000
        onTriggered: if (screen.isOpen) screen.controlsVisible = false
    }

    Timer {
        id: tickTimer
        interval: 1000
        repeat: true
        running: true
        onTriggered: screen._tick()
    }

    Timer {
        id: bannerTimer
        interval: 4000
        onTriggered: if (screen.isOpen) screen.bannerVisible = false
    }

    Timer {
        id: countdownTimer
        interval: 1000
        repeat: true
        onTriggered: {
            if (!screen.isOpen) {
                stop()
                return
            }
            screen.countdownSeconds -= 1
            if (screen.countdownSeconds < 1) {
                stop()
                screen._playNextEpisode()
            }
        }
    }

    Timer {
        id: closeTimer
        interval: 200
        onTriggered: screen._close()
    }

    // Track labels are read again once the engine has had time to list the tracks.
    Timer {
        interval: 4000
        running: true
        onTriggered: screen._loadTracks()
    }

    Timer {
        interval: 10000
        running: true
        onTriggered: screen._loadTracks()
    }

    FocusScope {
        id: screenFocus

        objectName: "playerKeys"
        // Holds the item focus while the screen moves a focus of its own among its controls.
        readonly property bool ownsFocus: true
        anchors.fill: parent
        focus: true

        Keys.onPressed: event => screen._handleKey(event)

        Rectangle {
            anchors.fill: parent
            color: "black"
        }

        VideoView {
            anchors.fill: parent
            provider: screen.provider
            visible: !!screen.stream
            fitMode: screen.fitMode
        }

        GestureArea {
            anchors.fill: parent
            onTapped: screen._tap()
            onDoubleTapped: x => screen._doubleTap(x)
            onSwiped: velocity => screen._swipe(velocity)
        }

        PlayerBanner {
            objectName: "resumeBanner"
            visible: !!screen.provider && screen.provider.resumePosition >= 1
            text: "▶ استكمال من " + screen._fmt(screen.provider ? screen.provider.resumePosition : 0)
            textColor: AppTheme.darkTheme.accentGreen
        }

        PlayerBanner {
            id: channelBanner
            objectName: "channelBanner"
            visible: screen.bannerVisible
            text: "📺 " + screen.bannerText
        }

        ChannelNumberBox {
            id: numberBox

            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 24
            provider: screen.provider
            isArabic: !screen.settings || screen.settings.language !== "en"
            onChannelChosen: channel => {
                screen.provider.playStreamQml(channel)
                screen._showBanner(channel.name)
            }
        }

        // Under the zap's banner: what the new channel shows.
        Rectangle {
            visible: screen.bannerVisible && screen.isLive && bannerNowNext.hasNow
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: channelBanner.bottom
            anchors.topMargin: 8
            width: 420
            height: bannerNowNext.implicitHeight + 20
            radius: 10
            color: Qt.rgba(0, 0, 0, 0.7)

            NowNext {
                id: bannerNowNext
                objectName: "bannerNowNext"
                anchors.fill: parent
                anchors.margins: 10
                guide: screen.provider ? screen.provider.guide : null
                entry: screen.stream
                isArabic: !screen.settings || screen.settings.language !== "en"
            }
        }

        TrackMenu {
            id: trackMenu
            anchors.fill: parent
            settings: screen.settings
            tab: screen.menuTab
            row: screen.menuRow
            subtitleLabels: screen.subtitleLabels
            audioLabels: screen.audioLabels
            selectedSubtitle: screen.selectedSubtitle
            selectedAudio: screen.selectedAudio
            onTabSet: tab => screen.menuTab = tab
            onRowSet: row => screen.menuRow = row
            onSubtitleChosen: index => screen._selectSub(index)
            onAudioChosen: index => screen._selectAudio(index)
            onAppearanceChosen: item => screen._applyAppearance(item)
            onCloseRequested: screen.trackMenuVisible = false
            visible: screen.trackMenuVisible
        }

        PlayerControls {
            anchors.fill: parent
            stream: screen.stream
            isLive: screen.isLive
            position: screen.position
            duration: screen.duration
            buttons: screen.buttons
            focusedButton: screen.focusedButton
            guide: screen.provider ? screen.provider.guide : null
            isArabic: !screen.settings || screen.settings.language !== "en"
            archive: screen.archive
            onCloseRequested: screen.isLive ? screen._exitPlayer() : screen._confirmExit()
            onSeekRequested: seconds => screen.provider.seekTo(seconds)
            onButtonTapped: index => {
                screen.focusedButton = index
                screen._runButton(index)
            }
            visible: screen.controlsVisible && !screen.trackMenuVisible
        }

        NextEpisodeCard {
            objectName: "nextEpisodeCard"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 30
            anchors.rightMargin: 30
            anchors.bottomMargin: 100
            visible: screen.countdownActive
            seconds: screen.countdownSeconds
            onCancelled: screen._cancelNextEpisode()
        }

        SkipIntroButton {
            id: skipIntro
            objectName: "skipIntroButton"
            // Placed from the physical right edge whatever the language.
            LayoutMirroring.enabled: false
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 30
            anchors.bottomMargin: 80
            visible: screen.skipIntroShown
            onVisibleChanged: {
                if (visible)
                    forceActiveFocus()
                else if (activeFocus)
                    screen._keysToScreen(skipIntro)
            }
            onActivated: screen._skipIntro()
        }
    }

    // Outside the screen's key handler: keys the dialog leaves alone do not reach the player.
    PlayerExitDialog {
        id: exitDialog
        anchors.fill: parent
        onContinueChosen: screenFocus.forceActiveFocus()
        onExitChosen: {
            screenFocus.forceActiveFocus()
            screen._exitPlayer()
        }
    }
}
