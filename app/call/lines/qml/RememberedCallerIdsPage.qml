pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Call
import Tarn.Design

// Route "/settings/caller-ids": the numbers remembered per dialled number, each with its forget
// button, and forgetting them all; an empty state without any.
SimplePage {
    id: page
    objectName: "remembered-caller-ids-page"
    property var route
    title: Texts.t("app.clipref.title")

    CallerIdState { id: cli }
    Component.onCompleted: cli.start()

    TarnButton {
        objectName: "clipref-forget-all"
        visible: cli.rememberedCount > 0
        variant: "ghost"
        label: Texts.t("app.clipref.forget_all")
        onClicked: cli.forgetAll()
    }
    TarnSection {
        width: parent.width
        visible: cli.rememberedCount > 0
        header: Texts.t("app.clipref.hint")
        Repeater {
            model: cli.remembered
            delegate: Item {
                id: row
                required property string digits
                required property string callerIdText
                width: parent ? parent.width : 0
                height: number.height
                TarnListTile {
                    id: number
                    objectName: "clipref-" + row.digits
                    width: parent.width - forget.width - 16
                    title: row.digits
                    subtitle: row.callerIdText
                }
                TarnIconButton {
                    id: forget
                    objectName: "clipref-forget-" + row.digits
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    icon: TarnIcons.close
                    tooltip: Texts.t("app.clipref.forget", { number: row.digits })
                    onClicked: cli.forget(row.digits)
                }
            }
        }
    }
    TarnEmptyState {
        objectName: "clipref-empty"
        visible: cli.rememberedCount === 0
        width: parent.width
        title: Texts.t("app.clipref.empty")
        message: Texts.t("app.clipref.hint")
    }
}
