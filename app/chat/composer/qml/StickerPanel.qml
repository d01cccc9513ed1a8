pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Tarn.Chat
import Tarn.Design
import Tarn.Registry

// The composer's tray: GIFs of the outside provider and the user's sticker sections. The top row
// searches (with a provider) and switches the tabs; the chips pick a section; a cell sends its
// GIF or sticker, a long press (or the menu key) changes its favourite or opens an own
// sticker's menu. Keyboard: Tab walks the row, the chips and the grid; the arrows move in the
// grid; Return or Space sends.
Rectangle {
    id: tray
    required property StickerPanelState panel
    // Where the keyboard goes when the tray closes.
    property Item restoreFocus: null
    objectName: "sticker-panel"
    color: TarnTokens.surface
    clip: true
    Behavior on height { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 200 } }

    function focusFirst() {
        if (searchButton.visible) searchButton.forceActiveFocus(Qt.TabFocusReason)
        else if (chips.count > 0) (chips.itemAt(0) as Item).forceActiveFocus(Qt.TabFocusReason)
        else if (gifGrid.visible) gifGrid.forceActiveFocus(Qt.TabFocusReason)
        else stickerGrid.forceActiveFocus(Qt.TabFocusReason)
    }
    // The search field's own input takes the keyboard.
    function focusSearch() {
        for (let i = 0; i < searchField.children.length; ++i) {
            const child = searchField.children[i]
            if (child.objectName === "gif-search") { child.forceActiveFocus(); return }
        }
    }
    function ownMenu(cellKey: string, favouriteKey: string) {
        ShellServices.sheets.showAdaptiveSheet({
            title: Texts.t("app.msg3g.section_mine"),
            items: [{ value: "fav", label: Texts.t(favouriteKey), key: "sticker-own-fav" },
                    { value: "delete", label: Texts.t("app.msg3g.delete"), key: "sticker-own-delete", destructive: true }]
        }, function (chosen) {
            if (chosen !== undefined && tray.visible) tray.panel.library.ownMenuChoice(cellKey, chosen)
        })
    }
    Connections {
        target: tray.panel
        function onToast(key) { TarnItems.showToast(tray, Texts.t(key), {}) }
    }
    Connections {
        target: tray.panel.library
        function onOwnMenuRequested(cellKey, favouriteKey) { tray.ownMenu(cellKey, favouriteKey) }
    }
    FileDialog {
        id: picturePicker
        objectName: "sticker-create-picker"
        fileMode: FileDialog.OpenFile
        title: Texts.t("app.msg3g.create")
        nameFilters: ["Pictures (*.png *.jpg *.jpeg *.gif *.webp *.PNG *.JPG *.JPEG *.GIF *.WEBP)"]
        onAccepted: tray.panel.library.createSticker([picturePicker.selectedFile])
    }

    Column {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6
        Item {
            id: topRow
            width: parent.width
            height: 40
            TarnIconButton {
                id: searchButton
                objectName: "sticker-search"
                visible: tray.panel.hasProvider && !tray.panel.search.searching
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.search
                tooltip: Texts.t("app.msg3g.search")
                onClicked: { tray.panel.search.start(); tray.focusSearch() }
            }
            TarnSegmented {
                objectName: "sticker-tabs"
                visible: tray.panel.hasProvider && !tray.panel.search.searching
                anchors.verticalCenter: parent.verticalCenter
                x: searchButton.width + 8
                width: Math.min(280, topRow.width - x)
                options: [{ key: "sticker-tab-gifs", value: "gifs", label: Texts.t("app.msg3g.tab_gifs") },
                          { key: "sticker-tab-stickers", value: "stickers", label: Texts.t("app.msg3g.tab_stickers") }]
                selected: tray.panel.tab
                onChanged: (value) => tray.panel.chooseTab(value)
            }
            TarnLabel {
                objectName: "sticker-tab-label"
                visible: !tray.panel.hasProvider
                anchors.verticalCenter: parent.verticalCenter
                textStyle: "headline"
                text: Texts.t("app.msg3g.tab_stickers")
            }
            TarnSearchInput {
                id: searchField
                visible: tray.panel.search.searching
                anchors.verticalCenter: parent.verticalCenter
                width: topRow.width - closeSearch.width - 8
                fieldKey: "gif-search"
                hint: Texts.t("app.msg3g.search_hint")
                clearTooltip: Texts.t("app.msg3g.close")
                onChanged: (text) => tray.panel.search.typeQuery(text)
                onVisibleChanged: if (!visible) searchField.text = ""
            }
            TarnIconButton {
                id: closeSearch
                objectName: "sticker-search-close"
                visible: tray.panel.search.searching
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.close
                tooltip: Texts.t("app.msg3g.close")
                onClicked: { tray.panel.search.end(); tray.focusFirst() }
            }
        }
        Row {
            objectName: "sticker-sections"
            visible: chips.count > 0
            spacing: 6
            Repeater {
                id: chips
                model: tray.panel.sections
                delegate: TarnChip {
                    id: chip
                    required property var modelData
                    objectName: "sticker-section-" + chip.modelData.name
                    dense: true
                    label: Texts.t(chip.modelData.labelKey)
                    selected: chip.modelData.selected
                    onTapped: tray.panel.chooseSection(chip.modelData.name)
                }
            }
        }
        Item {
            id: body
            width: parent.width
            height: parent.height - topRow.height - (chips.count > 0 ? 36 : 0) - (footer.visible ? footer.height + 6 : 0) - 12
            readonly property bool gifBody: tray.panel.body === "gifs" || tray.panel.body === "giphy"

            // The provider's grid.
            GridView {
                id: gifGrid
                objectName: "gif-grid"
                visible: body.gifBody && !tray.panel.grid.failed && !tray.panel.grid.empty
                anchors.fill: parent
                clip: true
                readonly property int columns: Math.max(1, Math.ceil((width + 4) / (tray.panel.gifCellMax + 4)))
                cellWidth: Math.floor(width / columns)
                cellHeight: cellWidth
                model: tray.panel.cells.gifs
                keyNavigationEnabled: true
                activeFocusOnTab: true
                onContentYChanged: if (contentHeight - contentY - height < 400) tray.panel.grid.nearEnd()
                onCountChanged: if (contentHeight - contentY - height < 400) tray.panel.grid.nearEnd()
                Keys.onPressed: (e) => {
                    const cell = gifGrid.currentItem as GifCellView
                    if (!cell) return
                    if (TarnFocus.activates(e.key)) cell.pick()
                    else if (e.key === Qt.Key_Menu) cell.hold()
                    else return
                    e.accepted = true
                }
                delegate: GifCellView {
                    required property string cellKey
                    required property string gifId
                    required property string source
                    required property bool sticker
                    required property string title
                    required property bool placeholder
                    required property int index
                    objectName: cellKey
                    width: gifGrid.cellWidth - 4
                    height: gifGrid.cellHeight - 4
                    picture: source === "failed" ? "" : source
                    animated: true
                    broken: source === "failed"
                    fit: sticker
                    empty: placeholder || source === ""
                    focused: gifGrid.activeFocus && gifGrid.currentIndex === index
                    label: Texts.t(sticker ? "app.msg3g.semantics_sticker" : "app.msg3g.semantics_gif", { title: title })
                    onPicked: { gifGrid.currentIndex = index; if (!placeholder) tray.panel.pickGif(gifId) }
                    onHeld: if (!placeholder) tray.panel.library.holdGif(gifId)
                }
            }
            Column {
                objectName: "gif-failed"
                visible: body.gifBody && tray.panel.grid.failed
                anchors.centerIn: parent
                spacing: 8
                TarnLabel { anchors.horizontalCenter: parent.horizontalCenter; color: TarnTokens.textSecondary; text: Texts.t("app.msg3g.failed") }
                TarnButton {
                    objectName: "gif-retry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: "small"
                    label: Texts.t("app.msg3g.retry")
                    onClicked: tray.panel.grid.retry()
                }
            }
            TarnLabel {
                objectName: "gif-empty"
                visible: body.gifBody && tray.panel.grid.empty
                anchors.centerIn: parent
                color: TarnTokens.textSecondary
                text: Texts.t("app.msg3g.empty")
            }
            TarnLabel {
                objectName: "sticker-empty-" + tray.panel.section
                visible: tray.panel.body === "empty"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 32)
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: TarnTokens.textSecondary
                text: tray.panel.emptyKey !== "" ? Texts.t(tray.panel.emptyKey) : ""
            }
            // The user's stickers of the section.
            GridView {
                id: stickerGrid
                objectName: "sticker-grid-" + tray.panel.section
                visible: tray.panel.body === "grid"
                anchors.fill: parent
                clip: true
                readonly property int columns: Math.max(1, Math.ceil((width + 6) / (88 + 6)))
                cellWidth: Math.floor(width / columns)
                cellHeight: cellWidth
                model: tray.panel.cells.stickers
                keyNavigationEnabled: true
                activeFocusOnTab: true
                Keys.onPressed: (e) => {
                    const cell = stickerGrid.currentItem as GifCellView
                    if (!cell) return
                    if (TarnFocus.activates(e.key)) cell.pick()
                    else if (e.key === Qt.Key_Menu) cell.hold()
                    else return
                    e.accepted = true
                }
                delegate: GifCellView {
                    required property string cellKey
                    required property bool create
                    required property string source
                    required property bool favourite
                    required property string title
                    required property int index
                    objectName: cellKey
                    width: stickerGrid.cellWidth - 6
                    height: stickerGrid.cellHeight - 6
                    picture: source === "failed" ? "" : source
                    animated: source.indexOf("data:image/gif") === 0
                    broken: source === "failed"
                    fit: true
                    plus: create
                    caption: create ? Texts.t("app.msg3g.create") : ""
                    focused: stickerGrid.activeFocus && stickerGrid.currentIndex === index
                    label: create ? Texts.t("app.msg3g.create") : Texts.t("app.msg3g.semantics_sticker", { title: title })
                    hint: create ? "" : Texts.t(favourite ? "app.msg3g.fav_remove" : "app.msg3g.fav_add")
                    onPicked: {
                        stickerGrid.currentIndex = index
                        if (create) picturePicker.open()
                        else tray.panel.pickSticker(cellKey)
                    }
                    onHeld: if (!create) tray.panel.library.holdSticker(cellKey)
                }
            }
        }
        TarnLabel {
            id: footer
            objectName: "gif-powered"
            visible: tray.panel.showFooter
            anchors.horizontalCenter: parent.horizontalCenter
            textStyle: "caption"
            color: TarnTokens.textTertiary
            text: Texts.t("app.msg3g.powered")
        }
    }
}
