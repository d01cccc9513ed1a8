pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// The greetings IVRs play: play one (a second tap stops it), and, with "call_flows:write",
// record a new one or record one again in the recorder sheet.
Item {
    id: section
    objectName: "admin-greetings"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, section.rev, args === undefined ? {} : args) }
    function openRecorder(id) {
        st.stopPlayback()
        const g = st.greeting(id)
        recorder.open(id, g.name, g.version)
        sheet.open()
    }

    IvrGreetingsState {
        id: st
        objectName: "admin-greetings-state"
        onToast: (key, args) => TarnItems.showToast(section, section.t(key, args), {})
    }
    GreetingRecorderState {
        id: recorder
        objectName: "admin-recorder-state"
        onToast: (key, args) => TarnItems.showToast(section, section.t(key, args), {})
        onClosed: (saved) => {
            sheet.close()
            if (saved) st.reload()
        }
    }
    Component.onCompleted: {
        recorder.setScreen(AuthServices.stepUp, section)
        st.start()
    }

    TarnButton {
        id: recordNew
        objectName: "admin-greeting-new"
        visible: st.canRecord
        x: 12; y: 4
        width: parent.width - 24
        icon: TarnIcons.mic
        label: section.t("app.admin.ivr_record_new")
        Accessible.name: label
        onClicked: section.openRecorder("")
    }
    Item {
        y: recordNew.visible ? recordNew.y + recordNew.height + 8 : 0
        width: parent.width
        height: parent.height - y
        TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
        TarnErrorPanel {
            visible: st.phase === "error"
            width: parent.width - 24; x: 12
            bounded: false
            panelKey: "admin-greetings-error"
            retryKey: "admin-greetings-retry"
            message: section.t(st.errorKey)
            canRetry: true
            retryLabel: section.t("app.panels.retry")
            onRetry: st.reload()
        }
        TarnEmptyState {
            visible: st.phase === "empty"
            width: parent.width; height: 220
            titleKey: "admin-greetings-empty"
            icon: TarnIcons.megaphone
            title: section.t("app.admin.ivr_no_greetings")
        }
        ListView {
            objectName: "admin-greetings-list"
            visible: st.phase === "list"
            anchors.fill: parent
            clip: true
            model: st.rows
            Accessible.role: Accessible.List
            Accessible.name: section.t("app.admin.ivr_greetings")
            delegate: TarnListTile {
                id: row
                required property string greetingId
                required property string rowTitle
                required property string rowSubtitle
                readonly property bool playing: st.playingId === greetingId
                objectName: "admin-greeting-" + greetingId
                width: ListView.view ? ListView.view.width : 0
                title: rowTitle
                subtitle: rowSubtitle
                Accessible.name: rowTitle + ", " + rowSubtitle
                leading: Component {
                    TarnIconButton {
                        objectName: "admin-greeting-play-" + row.greetingId
                        icon: row.playing ? TarnIcons.close : TarnIcons.play
                        tooltip: section.t(row.playing ? "app.admin.ivr_stop" : "app.admin.ivr_play")
                        Accessible.name: tooltip + " " + row.rowTitle
                        onClicked: st.togglePlayback(row.greetingId)
                    }
                }
                trailing: st.canRecord ? rerecord : null
                Component {
                    id: rerecord
                    TarnButton {
                        objectName: "admin-greeting-rerecord-" + row.greetingId
                        variant: "ghost"
                        size: "small"
                        label: section.t("app.admin.ivr_rerecord")
                        Accessible.name: label + " " + row.rowTitle
                        onClicked: section.openRecorder(row.greetingId)
                    }
                }
            }
        }
    }
    GreetingRecorderSheet { id: sheet; recorder: recorder }
    RoutingConfirm { state: recorder }
}
