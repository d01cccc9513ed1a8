pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Desktop

// Route "/settings/desktop": how the app behaves on this computer for calls, and the link of
// the caller's outside page opened when a call is answered. Every decision is the state's.
SimplePage {
    id: page
    objectName: "desktop-prefs-page"
    property var route
    property string crmText: ""
    title: Texts.t("app.desktop.extras.hotkeys")

    DesktopPrefsState { id: st }
    Component.onCompleted: {
        st.start()
        page.crmText = st.crmUrl
        focusLater.restart()
    }
    Timer { id: focusLater; interval: 0; onTriggered: focusRow.forceActiveFocus() }
    Component.onDestruction: st.end()

    component Divider: Rectangle {
        x: 16
        width: parent ? parent.width - 16 : 0
        height: 1
        color: TarnTokens.border
    }

    Column {
        objectName: "desktop-prefs-section"
        width: parent.width
        TarnSwitchRow {
            id: focusRow
            objectName: "extras-focus"
            width: parent.width
            title: Texts.t("app.desktop.extras.focus")
            value: st.focusOnIncoming
            onChanged: (value) => st.setOption("focus", value)
        }
        Divider {}
        TarnSwitchRow {
            objectName: "extras-auto-answer"
            width: parent.width
            title: Texts.t("app.desktop.extras.auto_answer")
            subtitle: Texts.t("app.desktop.extras.auto_answer_hint")
            value: st.autoAnswer
            onChanged: (value) => st.setOption("autoAnswer", value)
        }
        Divider {}
        TarnSwitchRow {
            objectName: "extras-intercom-auto-answer"
            width: parent.width
            title: Texts.t("app.desktop.extras.intercom_auto_answer")
            subtitle: Texts.t("app.desktop.extras.intercom_auto_answer_hint")
            value: st.intercomAutoAnswer
            onChanged: (value) => st.setOption("intercomAutoAnswer", value)
        }
        Divider {}
        TarnSwitchRow {
            objectName: "extras-hotkeys"
            width: parent.width
            title: Texts.t("app.desktop.extras.hotkeys")
            subtitle: Texts.t("app.desktop.extras.hotkeys_hint")
            value: st.hotkeys
            onChanged: (value) => st.setOption("hotkeys", value)
        }
        Divider {}
        TarnSwitchRow {
            objectName: "extras-headset"
            width: parent.width
            title: Texts.t("app.desktop.extras.headset")
            subtitle: Texts.t("app.desktop.extras.headset_hint")
            value: st.headset
            onChanged: (value) => st.setOption("headset", value)
        }
        Divider {}
        Item {
            width: parent.width
            height: crmField.implicitHeight + 32
            TarnTextField {
                id: crmField
                objectName: "extras-crm-url"
                inputKey: "extras-crm-url-input"
                x: 16
                y: 16
                width: parent.width - 32
                label: Texts.t("app.desktop.extras.crm_url")
                hint: Texts.t("app.desktop.extras.crm_url_hint")
                text: page.crmText
                error: st.crmUrlInvalid ? Texts.t("app.desktop.extras.crm_url_invalid") : ""
                onEdited: (text) => {
                    page.crmText = text
                    st.saveCrmUrl(text)
                }
                onSubmitted: (text) => st.saveCrmUrl(text)
            }
        }
    }
}
