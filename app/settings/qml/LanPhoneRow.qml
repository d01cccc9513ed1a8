pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// One found phone ("lan-phone-<key>"): the vendor's letters (or a phone icon), title, address and
// MAC, where it was found, and whether the server knew it.
TarnListTile {
    id: row
    required property string key
    required property string phoneTitle
    required property string phoneLines
    required property string sourceKey
    required property bool known
    required property string initials
    required property bool selected
    property bool wide: false
    signal picked(string key)
    readonly property int rev: ShellServices.textRevision
    function lt(key) { return ShellServices.text("app.lan_phones." + key, row.rev) }
    objectName: "lan-phone-" + row.key
    tappable: true
    title: row.phoneTitle !== "" ? row.phoneTitle : row.lt("unknown_vendor")
    subtitle: (row.phoneLines !== "" ? row.phoneLines + "\n" : "") + ShellServices.text(row.sourceKey, row.rev)
    leading: Component {
        Item {
            width: 36; height: 36
            TarnAvatar { visible: row.initials !== ""; anchors.fill: parent; name: row.initials; size: 36 }
            TarnIcon { visible: row.initials === ""; anchors.centerIn: parent; code: TarnIcons.phone; size: 18; color: TarnTokens.textSecondary }
        }
    }
    trailing: Component {
        TarnBadge {
            objectName: (row.known ? "lan-known-" : "lan-new-") + row.key
            label: row.lt(row.known ? "status_known" : "status_new")
            tone: row.known ? "neutral" : "accent"
        }
    }
    Rectangle {
        anchors.fill: parent
        z: -1
        visible: row.selected && row.wide
        color: Qt.rgba(TarnTokens.accent.r, TarnTokens.accent.g, TarnTokens.accent.b, 0.08)
    }
    Accessible.role: Accessible.ListItem
    Accessible.name: row.title + ", " + row.subtitle.replace("\n", ", ") + ", " + row.lt(row.known ? "status_known" : "status_new")
    Accessible.onPressAction: row.picked(row.key)
    onTapped: row.picked(row.key)
}
