pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// The quick switcher: the channels with the favourites first (a line after them), each with
// its star; a tap joins that channel and closes the sheet. Below, a new private channel with
// colleagues and, while one is joined, the joined channel's screen.
PttSheet {
    id: sheet
    required property var quick
    // The control that opened it (the sheet itself lies over the window, outside the app's
    // overlay): its toasts show there.
    required property Item opener
    sheetKey: "ptt-switcher"
    Connections {
        target: sheet.quick
        // Shown only while the sheet is: a late answer after it closed says nothing.
        function onNotice(key, args) { if (sheet.open) TarnItems.showToast(sheet.opener, Texts.t(key, args), {}) }
    }

    TarnLabel {
        width: parent.width
        textStyle: "headline"
        text: Texts.t("app.pttquick.switch_title")
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    TarnSection {
        width: parent.width
        Column {
            id: rows
            width: parent ? parent.width : 0
            Repeater {
                model: sheet.quick.rows
                delegate: Column {
                    id: entry
                    required property string channelId
                    required property string channelTitle
                    required property string channelSubtitle
                    required property bool direct
                    required property bool joined
                    required property int favourite
                    required property bool dividerAfter
                    width: rows.width
                    TarnListTile {
                        objectName: "ptt-switch-" + entry.channelId
                        width: entry.width
                        title: entry.channelTitle
                        subtitle: entry.channelSubtitle
                        tappable: true
                        Accessible.role: Accessible.Button
                        Accessible.name: entry.channelTitle + ", " + entry.channelSubtitle
                                         + (entry.joined ? ", " + Texts.t("app.ptt.open_badge") : "")
                        onTapped: { sheet.open = false; sheet.quick.switchTo(entry.channelId) }
                        Rectangle {
                            anchors.fill: parent
                            z: -1
                            visible: entry.joined
                            color: TarnTokens.accentSubtle
                        }
                        leading: Component {
                            TarnIcon {
                                code: entry.direct ? TarnIcons.people : TarnIcons.megaphone
                                color: entry.joined ? TarnTokens.accentText : TarnTokens.textPrimary
                            }
                        }
                        trailing: Component {
                            Row {
                                spacing: 4
                                TarnIcon {
                                    objectName: "ptt-switch-active"
                                    visible: entry.joined
                                    anchors.verticalCenter: parent.verticalCenter
                                    code: TarnIcons.check
                                    color: TarnTokens.accentText
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: Texts.t("app.ptt.open_badge")
                                }
                                TarnIconButton {
                                    objectName: "ptt-star-" + entry.channelId
                                    icon: TarnIcons.star
                                    selected: entry.favourite > 0
                                    hasColour: true
                                    colour: entry.favourite > 0 ? TarnTokens.warning : TarnTokens.textTertiary
                                    tooltip: Texts.t(entry.favourite > 0 ? "app.pttquick.unstar" : "app.pttquick.star",
                                                     {name: entry.channelTitle})
                                    onClicked: sheet.quick.toggleStar(entry.channelId)
                                }
                            }
                        }
                    }
                    Rectangle {
                        objectName: "ptt-switch-divider"
                        visible: entry.dividerAfter
                        width: entry.width
                        height: 1
                        color: TarnTokens.borderStrong
                    }
                }
            }
        }
    }
    TarnSection {
        width: parent.width
        TarnListTile {
            objectName: "ptt-switcher-direct"
            width: parent ? parent.width : 0
            title: Texts.t("app.pttquick.new_direct")
            tappable: true
            chevron: true
            Accessible.role: Accessible.Button
            Accessible.name: title
            onTapped: { sheet.open = false; ShellServices.push("/ptt/direct/new") }
            leading: Component { TarnIcon { code: TarnIcons.plus; color: TarnTokens.textPrimary } }
        }
        TarnListTile {
            objectName: "ptt-switcher-page"
            visible: sheet.quick.joined
            width: parent ? parent.width : 0
            title: Texts.t("app.pttquick.open_page")
            tappable: true
            chevron: true
            Accessible.role: Accessible.Button
            Accessible.name: title
            onTapped: { sheet.open = false; if (sheet.quick.joinedRoute !== "") ShellServices.push(sheet.quick.joinedRoute) }
            leading: Component { TarnIcon { code: TarnIcons.megaphone; color: TarnTokens.textPrimary } }
        }
    }
}
