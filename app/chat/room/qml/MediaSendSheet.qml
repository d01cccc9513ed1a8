pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// The photos and videos picked for the room before they go: the one chosen large, a strip of
// all of them (a tap shows one, its badge removes it, the first tile asks where more come from),
// a caption, the
// "original" switch for pictures, then Send. A video shows its trim editor; Send cuts the trimmed
// videos first and sends nothing when one cannot be cut. Esc or Cancel drops the pick. Keyboard:
// Tab walks the strip's tiles and badges, Left/Right move between tiles, Delete removes the
// focused one.
B.Popup {
    id: sheet
    required property MediaSendState media
    property Item restoreFocus: null
    property bool keepSource: false
    signal addMore()
    signal send(var files, string caption, bool keepSource)
    objectName: "chat-media-sheet"
    modal: true
    focus: true
    padding: 0
    parent: sheet.restoreFocus && sheet.restoreFocus.Window.window ? sheet.restoreFocus.Window.window.contentItem : null
    width: parent ? parent.width : 400
    height: parent ? parent.height : 600
    closePolicy: tools.busy ? B.Popup.NoAutoClose : B.Popup.CloseOnEscape
    onOpened: { sheet.keepSource = false; caption.input.forceActiveFocus() }
    function takeBack() {
        if (!sheet.opened || !sheet.restoreFocus.activeFocus) return
        if (sourceSheet.opened) galleryTile.forceActiveFocus(Qt.TabFocusReason)
        else caption.input.forceActiveFocus()
    }
    // A dialog that closes over the sheet (the gallery's) gives the keyboard back to the composer
    // below once its own close has run; while the sheet is open it belongs here.
    Connections {
        target: sheet.restoreFocus
        enabled: sheet.opened
        function onActiveFocusChanged() {
            if (sheet.restoreFocus.activeFocus) takeBackLater.start()
        }
    }
    Timer { id: takeBackLater; interval: 0; onTriggered: sheet.takeBack() }
    onClosed: {
        sheet.media.clear(); captionText = ""; tools.release()
        if (sheet.restoreFocus) sheet.restoreFocus.forceActiveFocus()
    }
    property string captionText: ""
    // The video shown, for its trim editor ("" for a picture); a string so that other changes
    // of the pick leave the editor as it is.
    readonly property string editorUrl: sheet.media.selectedIsVideo ? String(sheet.media.selectedUrl) : ""
    onEditorUrlChanged: { trimLoader.active = false; trimLoader.active = Qt.binding(() => sheet.editorUrl !== "") }
    // The quality switch only matters for pictures.
    readonly property bool hasPicture: sheet.media.hasPicture
    readonly property bool trimTooLarge: tools.tooLarge
    MediaSendTools {
        id: tools
        media: sheet.media
        // The room reads the files while it is handed them; the cut copies go when the sheet closes.
        onReady: (files) => {
            const text = sheet.captionText
            const keep = sheet.keepSource
            sheet.send(files, text, keep)
            sheet.close()
        }
        onFailed: TarnItems.showToast(sheet.restoreFocus, Texts.t("app.chatsend.trim_failed"), {})
    }
    // Nothing left to send: the sheet goes.
    Connections {
        target: sheet.media
        function onChanged() {
            if (!sheet.opened) return
            if (sheet.media.count === 0) sheet.close()
            else refocus.start()
        }
    }
    // A tile removed with the keyboard on it: the keyboard goes to the item shown.
    Timer {
        id: refocus
        interval: 0
        onTriggered: {
            if (!sheet.opened || sheet.activeFocus) return
            const shown = tiles.itemAt(sheet.media.selected)
            if (shown) shown.forceActiveFocus(Qt.TabFocusReason)
            else addTile.forceActiveFocus(Qt.TabFocusReason)
        }
    }
    background: Rectangle { color: TarnTokens.background }

    Item {
        id: head
        width: parent.width; height: 56
        TarnButton {
            id: cancelButton
            objectName: "chat-media-cancel"
            x: 8; anchors.verticalCenter: parent.verticalCenter
            variant: "ghost"
            enabled: !tools.busy
            label: Texts.t("app.chat.cancel")
            onClicked: sheet.close()
        }
        TarnLabel {
            objectName: "chat-media-counter"
            visible: sheet.media.count > 1
            anchors.left: cancelButton.right; anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            textStyle: "headline"
            text: (sheet.media.selected + 1) + " / " + sheet.media.count
        }
        QualityToggle {
            objectName: "chat-media-original"
            anchors.right: parent.right; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: sheet.hasPicture
            label: Texts.t("app.chat_x.original")
            selected: sheet.keepSource
            onTapped: sheet.keepSource = !sheet.keepSource
        }
    }
    // The chosen item, fitted into the page.
    Item {
        anchors { top: head.bottom; bottom: strip.top; left: parent.left; right: parent.right; margins: 16 }
        Image {
            objectName: "chat-media-large"
            visible: !sheet.media.selectedIsVideo && status !== Image.Error
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            source: sheet.media.selectedIsVideo ? "" : sheet.media.selectedUrl
        }
        TarnPartSlot {
            id: trimLoader
            anchors.fill: parent
            fillsWidth: true
            fillsHeight: true
            active: sheet.editorUrl !== ""
            sourceComponent: trimEditor
        }
        Component {
            id: trimEditor
            TrimEditor {
                readonly property int item: sheet.media.selected
                file: sheet.editorUrl
                initialStart: sheet.media.selectedTrimStart
                initialEnd: sheet.media.selectedTrimEnd
                onRangeChosen: (start, end, total) => sheet.media.setTrim(item, start, end, total)
            }
        }
    }
    Row {
        id: strip
        objectName: "chat-media-strip"
        anchors { bottom: footer.top; left: parent.left; leftMargin: 16 }
        height: 72
        spacing: 8
        Item {
            id: addTile
            objectName: "chat-media-add"
            width: 56; height: 56
            anchors.verticalCenter: parent.verticalCenter
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: Texts.t("app.chatsend.add_more")
            enabled: !tools.busy
            Accessible.onPressAction: sourceSheet.open()
            Keys.onPressed: (event) => { if (TarnFocus.activates(event.key)) { event.accepted = true; sourceSheet.open() } }
            Rectangle { anchors.fill: parent; radius: 8; color: TarnTokens.fill }
            TarnIcon { anchors.centerIn: parent; code: TarnIcons.plus; color: TarnTokens.textPrimary }
            opacity: enabled ? 1 : 0.5
            TapHandler { onTapped: sourceSheet.open() }
            TarnFocusRing { radius: 8 }
        }
        Repeater {
            id: tiles
            model: sheet.media.items
            delegate: Item {
                id: tile
                required property string pickName
                required property url pickUrl
                required property bool pickVideo
                required property int index
                objectName: "chat-media-item-" + tile.index
                width: 56; height: 56
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: tile.pickName
                Accessible.selected: sheet.media.selected === tile.index
                Accessible.onPressAction: sheet.media.select(tile.index)
                Keys.onPressed: (event) => {
                    if (TarnFocus.activates(event.key)) sheet.media.select(tile.index)
                    else if (event.key === Qt.Key_Delete || event.key === Qt.Key_Backspace) sheet.media.remove(tile.index)
                    else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) TarnFocus.step(tile, strip, event.key === Qt.Key_Right)
                    else return
                    event.accepted = true
                }
                Rectangle {
                    id: face
                    anchors.fill: parent
                    radius: 8
                    color: TarnTokens.fill
                    border.width: 2
                    border.color: sheet.media.selected === tile.index ? TarnTokens.textPrimary : "transparent"
                    Behavior on border.color { enabled: !TarnTheme.reduceMotion; ColorAnimation { duration: 150 } }
                    clip: true
                    readonly property string poster: tools.posters[String(tile.pickUrl)] ?? ""
                    Component.onCompleted: if (tile.pickVideo) tools.loadPoster(tile.pickUrl)
                    Image {
                        anchors.fill: parent
                        anchors.margins: 2
                        fillMode: Image.PreserveAspectCrop
                        sourceSize.width: 160
                        asynchronous: true
                        source: tile.pickVideo ? face.poster : tile.pickUrl
                    }
                    TarnIcon {
                        anchors.centerIn: parent
                        visible: tile.pickVideo
                        code: TarnIcons.video
                        color: face.poster !== "" ? "white" : TarnTokens.textSecondary
                    }
                }
                TapHandler { onTapped: sheet.media.select(tile.index) }
                TarnFocusRing { radius: 8 }
                TarnIconButton {
                    objectName: "chat-media-remove-" + tile.index
                    x: parent.width - width / 2 - 4; y: -height / 2 + 4
                    width: 24; height: 24
                    compact: true
                    iconSize: 14
                    filled: true
                    icon: TarnIcons.close
                    tooltip: Texts.t("app.chatsend.remove_item", { n: tile.index + 1 })
                    onClicked: sheet.media.remove(tile.index)
                }
            }
        }
    }
    // Where more come from; only the gallery here. Dismissed, the keyboard is back on the add tile.
    B.Popup {
        id: sourceSheet
        objectName: "chat-media-add-sheet"
        property bool chosen: false
        modal: true
        focus: true
        width: Math.min(560, sheet.width - 32)
        height: galleryTile.implicitHeight + 32
        x: (sheet.width - width) / 2
        y: sheet.height - height - 16
        padding: 16
        onAboutToShow: chosen = false
        onOpened: galleryTile.forceActiveFocus(Qt.TabFocusReason)
        onClosed: {
            if (!sheet.opened) return
            if (sourceSheet.chosen) sheet.addMore()
            else addTile.forceActiveFocus(Qt.TabFocusReason)
        }
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
        Row {
            spacing: 8
            height: galleryTile.implicitHeight
            RoundActionTile {
                id: galleryTile
                objectName: "chat-media-add-gallery"
                icon: 0xE5C8
                label: Texts.t("app.chatsend.add_gallery")
                onTapped: { sourceSheet.chosen = true; sourceSheet.close() }
            }
        }
    }
    Item {
        id: footer
        anchors { bottom: parent.bottom; left: parent.left; right: parent.right }
        height: caption.implicitHeight + 16
        TarnTextField {
            id: caption
            objectName: "chat-media-caption-field"
            inputKey: "chat-media-caption"
            x: 16; y: 8
            width: parent.width - sendButton.width - 48
            label: Texts.t("app.chatsend.caption_hint")
            text: sheet.captionText
            onEdited: (value) => sheet.captionText = value
            onSubmitted: sendButton.clicked()
        }
        TarnButton {
            id: sendButton
            objectName: "chat-media-send"
            anchors.right: parent.right; anchors.rightMargin: 16
            anchors.bottom: parent.bottom; anchors.bottomMargin: 12
            enabled: sheet.media.count > 0 && !tools.busy && !sheet.trimTooLarge
            loading: tools.busy
            label: Texts.t("app.chat_x.send_media", { count: sheet.media.count })
            onClicked: tools.sendPicked()
        }
    }
}
