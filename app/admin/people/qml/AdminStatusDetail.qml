pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Shell

// A status card's detail list (trunks, certificates or backup runs) with the data the card held.
Item {
    id: view
    objectName: "admin-status-detail"
    property string area: ""
    property string title: ""
    property var rows: null
    signal closed()
    readonly property int rev: Shell.textRevision
    function t(key, args) { return Shell.text(key, view.rev, args === undefined ? {} : args) }
    // The non-empty parts, joined.
    function joined(parts, sep) {
        let out = ""
        for (let i = 0; i < parts.length; ++i)
            if (parts[i] !== "") out += (out === "" ? "" : sep) + parts[i]
        return out
    }
    Keys.onEscapePressed: view.closed()
    onVisibleChanged: if (visible) back.forceActiveFocus()

    Item {
        id: bar
        width: parent.width; height: 52
        TarnIconButton {
            id: back
            objectName: "admin-status-detail-back"
            x: 4; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            tooltip: view.t("app.me.back_to_me")
            onClicked: view.closed()
        }
        TarnLabel {
            objectName: "admin-status-detail-title"
            x: 52; width: parent.width - x - 16
            anchors.verticalCenter: parent.verticalCenter
            text: view.title
            textStyle: "headline"
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    ListView {
        objectName: view.area === "trunks" ? "admin-trunks-list" : view.area === "certs" ? "admin-certs-list"
                                                                                         : "admin-backups-list"
        y: bar.height
        width: parent.width
        height: parent.height - y
        clip: true
        model: view.rows
        Accessible.role: Accessible.List
        Accessible.name: view.title
        delegate: TarnListTile {
            id: tile
            required property string rowKey
            required property string rowKind
            required property string textKey
            required property var textArgs
            required property string rowTitle
            required property string rowSubtitle
            required property string pillKey
            required property string pillTone
            readonly property string runLine: rowKind === "run"
                ? view.t(textKey, {kind: view.t(textArgs.kindKey), when: textArgs.when}) : ""
            objectName: rowKey
            width: ListView.view ? ListView.view.width : 0
            title: rowKind === "run" ? runLine : rowTitle
            subtitle: rowKind === "run" ? rowSubtitle
                : view.joined([rowSubtitle, textKey === "" ? "" : view.t(textKey, textArgs)], "\n")
            extraLine: rowKind === "run" ? rowTitle : ""
            Accessible.name: view.joined([title, subtitle, extraLine, view.t(pillKey)], ", ")
            leading: view.area === "backup" ? null : icon
            trailing: pill
            Component {
                id: icon
                TarnIconTile { icon: view.area === "trunks" ? TarnIcons.server : TarnIcons.shieldCheck }
            }
            Component {
                id: pill
                TarnStatusPill { text: view.t(tile.pillKey); tone: tile.pillTone }
            }
        }
    }
}
