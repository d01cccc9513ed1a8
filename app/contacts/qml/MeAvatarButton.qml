import QtQuick
import Tarn.Contacts
import Tarn.Design
import Tarn.Registry

// The signed-in user's avatar in the header: the picture or initials of the user's name (the
// directory's, else the profile's, else the login name) with the ring of the status in force; a tap, Return or
// Space opens the settings hub.
Item {
    id: button
    objectName: "open-settings"
    width: 48
    height: 48
    readonly property string shownName: me.name !== "" ? me.name : (ShellServices.loginName !== "" ? ShellServices.loginName : "?")
    // Named for the user it shows, apart from the settings gear beside it.
    readonly property string tooltip: Texts.t("app.me.profile", { name: button.shownName })
    function open() { ShellServices.push("/settings") }
    MyProfileHeaderState { id: me }
    Component.onCompleted: me.start()

    Accessible.role: Accessible.Button
    Accessible.name: button.tooltip
    Accessible.onPressAction: button.open()
    activeFocusOnTab: true
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            button.open()
        }
    }

    TarnAvatar {
        objectName: "top-avatar"
        anchors.centerIn: parent
        size: 40
        name: button.shownName
        image: me.photo
        presence: me.presence
    }
    TarnFocusRing { target: button; offset: 0; radius: width / 2 }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.open()
    }
    ToolTipText { text: button.tooltip; shown: area.containsMouse && !area.pressed }
}
