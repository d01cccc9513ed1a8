pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// A status card's detail page (trunks, certificates or backup runs) with the data the card held.
ConsoleDetailPage {
    id: view
    objectName: "admin-status-detail"
    backName: "admin-status-detail-back"
    backTip: view.t("app.me.back_to_me")
    property string area: ""
    property var rows: null
    signal closed()
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, view.rev, args === undefined ? {} : args) }
    // The non-empty parts, joined.
    function joined(parts, sep) {
        let out = ""
        for (let i = 0; i < parts.length; ++i)
            if (parts[i] !== "") out += (out === "" ? "" : sep) + parts[i]
        return out
    }
    onBack: view.closed()
    Keys.onEscapePressed: view.closed()
    onVisibleChanged: if (visible) view.focusBack()

    ListView {
        objectName: view.area === "trunks" ? "admin-trunks-list" : view.area === "certs" ? "admin-certs-list"
                                                                                         : "admin-backups-list"
        anchors.fill: parent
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
