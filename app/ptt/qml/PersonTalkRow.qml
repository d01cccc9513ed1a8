import QtQuick
import Tarn.Design
import Tarn.Ptt
import Tarn.Registry

// The person page's "Talk to {name}" row: shown once the channels have loaded; it opens the
// private channel with the colleague (made when there is none yet).
TarnListTile {
    id: row
    objectName: "team-detail-ptt"
    property string userId: ""
    property string name: ""
    visible: talk.offered && row.userId !== ""
    height: visible ? implicitHeight : 0
    title: Texts.t("app.pttquick.talk_to", { name: row.name })
    tappable: !talk.busy
    leading: Component { TarnIcon { code: TarnIcons.mic; size: 20; color: TarnTokens.textSecondary } }
    onTapped: talk.talkTo(row.userId)

    PttTalkToView {
        id: talk
        onOpened: (route) => ShellServices.push(route)
        onNotice: (key) => TarnItems.showToast(row, Texts.t(key), {"kind": "error"})
    }
    Component.onCompleted: talk.start()
}
