pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Tarn.Design
import Tarn.Registry

// Play (or stop) and save for one row of a media list; a spinner while the row's audio loads.
// Saving asks for the folder first (the save folder of the list to start with).
Row {
    id: controls
    required property var list  // a MediaListState
    required property string itemId
    required property string label
    property bool playable: true
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, controls.rev, args === undefined ? {} : args) }
    spacing: 4
    TarnSpinner {
        visible: controls.list.busyId === controls.itemId
        size: 20
        anchors.verticalCenter: parent.verticalCenter
    }
    TarnIconButton {
        objectName: "admin-media-play-" + controls.itemId
        visible: controls.list.busyId !== controls.itemId
        enabled: controls.playable
        readonly property bool playing: controls.list.playingId === controls.itemId
        icon: playing ? TarnIcons.close : TarnIcons.play
        tooltip: controls.t(playing ? "app.admin_more.stop" : "app.admin_more.play")
        Accessible.name: tooltip + " " + controls.label
        onClicked: controls.list.togglePlay(controls.itemId)
    }
    TarnIconButton {
        objectName: "admin-media-save-" + controls.itemId
        visible: controls.list.busyId !== controls.itemId
        enabled: controls.playable
        icon: TarnIcons.inbox
        tooltip: controls.t("app.admin_more.save")
        Accessible.name: tooltip + " " + controls.label
        onClicked: {
            folders.currentFolder = "file://" + controls.list.saveFolder
            folders.open()
        }
    }
    FolderDialog {
        id: folders
        objectName: "admin-media-save-dialog"
        title: controls.t("app.admin_more.save")
        onAccepted: controls.list.save(controls.itemId, folders.selectedFolder)
    }
}
