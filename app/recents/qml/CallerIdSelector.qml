pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Call
import Tarn.Design

// Under the keypad: the caller ID the typed number goes out under ("Number hidden" while
// withheld); a press opens the sheet of offered numbers, remembering for this number and
// hiding. Nothing shows while the server offers no numbers.
Item {
    id: selector
    objectName: "cli-selector-row"
    property string dialled: ""
    width: parent ? parent.width : 360
    height: cli.optionCount > 0 ? 40 : 0
    visible: cli.optionCount > 0

    CallerIdState { id: cli }
    // The view-model's answers for the typed number, read again on each of its changes.
    readonly property string shown: { cli.rememberedCount; cli.optionCount; return cli.shownFor(selector.dialled) }
    readonly property string current: { cli.rememberedCount; cli.optionCount; return cli.currentFor(selector.dialled) }
    readonly property bool remembered: { cli.rememberedCount; return cli.isRemembered(selector.dialled) }
    Component.onCompleted: cli.start()

    TarnButton {
        objectName: "cli-selector"
        anchors.centerIn: parent
        variant: "ghost"
        label: cli.withheld ? Texts.t("app.cli.hidden") : Texts.t("app.cli.calling_as", { number: selector.shown })
        onClicked: sheet.open()
    }

    B.Popup {
        id: sheet
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        contentItem: selector.sheetContent
    }
    // The popup's content, held by a property so that only the popup parents it.
    readonly property Item sheetContent: Item {
        Rectangle {
            objectName: "cli-sheet"
            width: Math.min(480, parent.width)
            height: Math.min(parent.height * 0.7, sheetColumn.implicitHeight + 32)
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            radius: 16
            color: TarnTokens.surface
            Flickable {
                anchors.fill: parent
                anchors.margins: 16
                contentHeight: sheetColumn.implicitHeight
                clip: true
                Column {
                    id: sheetColumn
                    width: parent.width
                    spacing: 4
                    TarnLabel { text: Texts.t("app.cli.title"); textStyle: "headline" }
                    Repeater {
                        model: cli.options
                        delegate: TarnListTile {
                            id: option
                            required property string number
                            required property string optionLabel
                            required property bool isDefault
                            readonly property bool inForce: selector.current === "" ? option.isDefault
                                                                                    : selector.current === option.number
                            objectName: "cli-" + option.number
                            width: sheetColumn.width
                            tappable: true
                            title: option.number
                            subtitle: option.isDefault ? option.optionLabel + " - " + Texts.t("app.cli.default") : option.optionLabel
                            trailing: Component {
                                TarnIcon {
                                    visible: option.inForce
                                    code: TarnIcons.check
                                    size: 20
                                    color: TarnTokens.accent
                                }
                            }
                            onTapped: {
                                cli.choose(selector.dialled, option.isDefault ? "" : option.number)
                                sheet.close()
                            }
                        }
                    }
                    TarnSwitchRow {
                        objectName: "cli-remember"
                        width: sheetColumn.width
                        visible: cli.canRemember(selector.dialled)
                        title: Texts.t("app.clipref.remember", { number: selector.dialled })
                        value: selector.remembered
                        onChanged: (value) => cli.setRemembered(selector.dialled, value)
                    }
                    TarnSwitchRow {
                        objectName: "cli-hide"
                        width: sheetColumn.width
                        title: Texts.t("app.cli.hide")
                        value: cli.withheld
                        onChanged: (value) => cli.withheld = value
                    }
                }
            }
        }
    }
}
