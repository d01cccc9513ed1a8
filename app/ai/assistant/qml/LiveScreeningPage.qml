pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Ai
import Tarn.Design
import Tarn.Shell

// Route "/assistant/live/:id": one live screening as the session store holds it, with take,
// the question's options, voicemail, block and a reply the assistant says. The outcome of a
// command is told in a toast.
SimplePage {
    id: page
    objectName: "live-screening-page"
    property var route
    readonly property string sessionId: page.route && page.route.params ? page.route.params.id || "" : ""
    title: vm.who !== "" ? vm.who : Texts.t("app.deskassist.unknown_caller")

    LiveScreeningViewModel {
        id: vm
        sessionId: page.sessionId
        onNotice: (key) => TarnItems.showToast(page.parent, Texts.t(key), {})
    }
    Component.onCompleted: vm.start()

    TarnEmptyState {
        objectName: "screening-not-found"
        visible: !vm.validId
        width: parent.width
        icon: TarnIcons.shieldCheck
        title: Texts.t("app.screening.not_found")
    }
    Column {
        visible: vm.validId
        width: parent.width
        spacing: 12
        TarnLabel {
            objectName: "screening-status"
            width: parent.width
            textFormat: Text.PlainText
            color: TarnTokens.textSecondary
            text: Texts.t("app.screening." + vm.statusKey)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TarnNotice {
            objectName: "screening-gap"
            visible: vm.gap
            width: parent.width
            message: Texts.t("app.screening.gap")
        }
        TarnLabel {
            objectName: "screening-summary"
            visible: vm.summary !== ""
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: vm.summary
        }
        Column {
            objectName: "screening-turns"
            width: parent.width
            spacing: 4
            Repeater {
                model: vm.turns
                delegate: TarnLabel {
                    required property var modelData
                    required property int index
                    objectName: "screening-turn-" + index
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.italic: modelData.partial
                    text: Texts.t("app.deskassist.who_" + modelData.speaker) + "  " + modelData.text
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        TarnLabel {
            objectName: "screening-question"
            visible: vm.asking
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: vm.question !== "" ? vm.question : Texts.t("app.deskassist.ask_default")
        }
        Flow {
            visible: vm.asking
            width: parent.width
            spacing: 8
            Repeater {
                model: vm.options
                delegate: TarnButton {
                    required property string modelData
                    objectName: "screening-answer-" + modelData
                    variant: "secondary"
                    size: "small"
                    label: Texts.t("app.deskassist.option_" + modelData)
                    enabled: vm.busy === ""
                    onClicked: vm.answer(modelData)
                }
            }
        }
        Flow {
            width: parent.width
            spacing: 8
            visible: vm.canDecide
            TarnButton {
                objectName: "screening-live-take"
                label: Texts.t("app.deskassist.answer")
                loading: vm.busy === "take"
                enabled: vm.busy === ""
                onClicked: vm.take()
            }
            TarnButton {
                objectName: "screening-live-voicemail"
                variant: "secondary"
                label: Texts.t("app.deskassist.voicemail")
                loading: vm.busy === "voicemail"
                enabled: vm.busy === ""
                onClicked: vm.reject("voicemail")
            }
            TarnButton {
                objectName: "screening-live-block"
                variant: "ghost"
                label: Texts.t("app.deskassist.block")
                loading: vm.busy === "block"
                enabled: vm.busy === ""
                onClicked: vm.reject("block")
            }
        }
        TarnTextField {
            id: reply
            objectName: "screening-live-reply"
            inputKey: "screening-live-reply-input"
            visible: vm.canSay
            width: parent.width
            label: Texts.t("app.deskassist.say_label")
            maxLength: 300
            onSubmitted: (value) => { vm.say(value); reply.text = "" }
        }
    }
}
