pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design
import Tarn.Registry

// Route "/team/:userId": a colleague's page, opened from a direct room's title. The bar names
// the person; the body is the person header with Call, Video and Message and their numbers.
// Esc or the back button leaves.
Item {
    id: page
    property var route
    readonly property string userId: page.route && page.route.params ? page.route.params.userId || "" : ""
    objectName: "team-detail-page-" + page.userId
    function back() { if (ShellServices.router.canPop) ShellServices.router.pop(); else ShellServices.go("/home") }
    function toast(message) {
        TarnItems.showToast(page.parent, message, {})
    }

    TeamMemberState {
        id: person
        userId: page.userId
        onOpenRequested: (location) => ShellServices.push(location)
        onToastRequested: (key) => page.toast(Texts.t(key))
    }
    Keys.onEscapePressed: page.back()
    Component.onCompleted: backButton.forceActiveFocus()

    Rectangle { anchors.fill: parent; color: TarnTokens.background }
    Item {
        id: bar
        width: parent.width; height: 56
        TarnIconButton {
            id: backButton
            objectName: "team-back"
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            tooltip: Texts.t("app.shell.back")
            onClicked: page.back()
        }
        TarnLabel {
            objectName: "team-title"
            anchors.left: backButton.right; anchors.leftMargin: 8
            anchors.right: parent.right; anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            textStyle: "headline"
            text: person.name
        }
        Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
    }
    TarnSpinner { anchors.centerIn: parent; visible: !person.loaded }
    TarnLabel {
        objectName: "team-not-found"
        anchors.centerIn: parent
        visible: person.loaded && !person.found
        color: TarnTokens.textSecondary
        text: Texts.t("app.team.not_found")
    }
    ProfileHeader {
        id: profile
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        visible: person.found
        name: person.name
        nameKey: "team-name"
        subtitle: person.subtitle
        actions: [
            { icon: TarnIcons.phone, label: Texts.t("app.team.call"), key: "team-action-call", primary: true },
            { icon: TarnIcons.video, label: Texts.t("app.team.video"), key: "team-action-video", primary: false },
            { icon: TarnIcons.message, label: Texts.t("app.team.message"), key: "team-action-message", primary: false }
        ]
        numbers: person.numbers
        perRowButtons: true
        onActionTapped: (key) => {
            if (key === "team-action-call") person.call(false)
            else if (key === "team-action-video") person.call(true)
            else if (key === "team-action-message") person.message()
        }
        onNumberCalled: (number) => person.dial(number)
    }
}
