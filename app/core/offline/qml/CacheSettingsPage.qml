import QtQuick
import Tarn.Core
import Tarn.Design

// Route "/settings/storage": what the app's caches hold and their clear, after a confirmation;
// then what the clear freed. Writes waiting to be sent are not caches and stay.
Item {
    id: root
    objectName: "storage-page"
    property var route

    readonly property CacheSettingsState caches: CacheSettingsState {}
    Component.onCompleted: root.caches.refresh()

    SimplePage {
        anchors.fill: parent
        title: Texts.t("app.storage.title", {})

        Column {
            width: parent.width
            spacing: 12
            TarnLabel {
                width: parent.width
                maximumLineCount: 8
                color: TarnTokens.textSecondary
                text: Texts.t("app.storage.hint", {})
            }
            TarnLabel {
                objectName: "storage-size"
                width: parent.width
                text: Texts.t("app.storage.size", { size: root.caches.sizeText })
            }
            TarnButton {
                objectName: "storage-clear"
                width: parent.width
                expand: true
                variant: "secondary"
                label: Texts.t("app.storage.clear", {})
                enabled: !root.caches.empty && !root.caches.clearing && !confirm.visible
                onClicked: confirm.visible = true
            }
            TarnLabel {
                objectName: "storage-freed"
                width: parent.width
                visible: root.caches.cleared
                text: Texts.t("app.storage.freed", { size: root.caches.freedText })
            }
        }
    }

    // The confirmation over the page; Escape or the scrim cancel it.
    Rectangle {
        id: confirm
        objectName: "storage-confirm"
        anchors.fill: parent
        visible: false
        color: TarnTokens.alpha("#000000", 0.4)
        focus: visible
        Keys.onEscapePressed: confirm.visible = false
        onVisibleChanged: if (visible) cancelButton.forceActiveFocus()
        MouseArea { anchors.fill: parent; onClicked: confirm.visible = false }
        Rectangle {
            width: Math.min(440, confirm.width - 32)
            height: box.implicitHeight + 40
            anchors.centerIn: parent
            radius: 20
            color: TarnTokens.surfaceElevated
            MouseArea { anchors.fill: parent }
            Column {
                id: box
                x: 20; y: 20
                width: parent.width - 40
                spacing: 12
                TarnLabel {
                    width: parent.width
                    textStyle: "title"
                    maximumLineCount: 8
                    text: Texts.t("app.storage.confirm_title", {})
                }
                TarnLabel {
                    objectName: "storage-confirm-body"
                    width: parent.width
                    maximumLineCount: 8
                    text: Texts.t("app.storage.confirm_body", { size: root.caches.sizeText })
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    TarnButton {
                        id: cancelButton
                        objectName: "storage-confirm-cancel"
                        variant: "ghost"
                        label: Texts.t("app.storage.cancel", {})
                        onClicked: confirm.visible = false
                    }
                    TarnButton {
                        objectName: "storage-confirm-clear"
                        label: Texts.t("app.storage.clear", {})
                        onClicked: {
                            confirm.visible = false
                            root.caches.clear()
                        }
                    }
                }
            }
        }
    }
}
