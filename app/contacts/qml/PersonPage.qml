pragma ComponentBehavior: Bound
import QtQuick
import Tarn

// A colleague's page: name, presence and note, job, department and numbers, and the star.
Rectangle {
    id: page
    objectName: "person-page"
    color: TarnTokens.background
    property var state_: null
    property bool embedded: true
    signal closed()
    readonly property var person: state_ ? state_.person : ({})
    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onEscapePressed: page.closed()

    TarnIconButton {
        objectName: "person-close"
        x: 12
        y: 12
        icon: TarnIcons.close
        tooltip: Texts.t("app.common.close")
        onClicked: page.closed()
    }
    Column {
        anchors { top: parent.top; topMargin: 56; left: parent.left; right: parent.right; leftMargin: 24; rightMargin: 24 }
        spacing: 12
        visible: page.person.userId !== undefined
        TarnAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            objectName: "person-avatar"
            size: 96
            name: page.person.name || ""
            presence: page.person.dot || ""
            image: page.person.photo || ""
        }
        TarnLabel {
            objectName: "person-name"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            textStyle: "title"
            text: page.person.name || ""
        }
        TarnLabel {
            objectName: "person-presence"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            color: TarnTokens.textSecondary
            text: {
                if (!page.person.userId) return ""
                let s = page.person.onCall ? Texts.t("app.presence.on_call")
                        : Texts.t("app.presence." + (page.person.presence || "unknown"))
                if (page.person.emoji) s = page.person.emoji + " " + s
                if (page.person.note) s += " · " + page.person.note
                return s
            }
        }
        TarnButton {
            objectName: "person-star"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "secondary"
            icon: TarnIcons.star
            label: Texts.t(page.person.starred ? "app.nav.unfavourite" : "app.nav.favourite")
            onClicked: page.state_.toggleStar(page.person.userId)
        }
        TarnSwitchRow {
            objectName: "contact-vip"
            width: parent.width
            visible: (page.person.vipNumber || "") !== ""
            title: Texts.t("app.people.vip.title")
            subtitle: Texts.t("app.people.vip.hint")
            value: page.person.vip === true
            onChanged: page.state_.toggleVip()
        }
        Rectangle {
            width: parent.width
            height: details.implicitHeight + 24
            radius: 12
            color: TarnTokens.surface
            border.width: 0.5
            border.color: TarnTokens.border
            Column {
                id: details
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 6
                Repeater {
                    model: [
                        ["person-job", "app.people.job_title", page.person.jobTitle || ""],
                        ["person-department", "app.people.department", page.person.department || ""],
                        ["person-extension", "app.people.extension", page.person.extension || ""],
                        ["person-mobile", "app.people.mobile", page.person.mobile || ""]
                    ]
                    delegate: Row {
                        id: fact
                        required property var modelData
                        visible: fact.modelData[2] !== ""
                        spacing: 8
                        TarnLabel { width: 120; text: Texts.t(fact.modelData[1]); color: TarnTokens.textSecondary; textFormat: Text.PlainText }
                        TarnLabel { objectName: fact.modelData[0]; text: fact.modelData[2]; textFormat: Text.PlainText }
                    }
                }
            }
        }
    }
}
