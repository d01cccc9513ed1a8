import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The IVR tab: the inbound numbers and where they go (with "dial_plans:read") and the greetings
// the IVRs play; a segmented choice when both are there.
Item {
    id: tab
    objectName: "admin-ivr-tab"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, tab.rev, args === undefined ? {} : args) }

    IvrTabState { id: st; objectName: "admin-ivr-state" }
    Component.onCompleted: st.start()

    TarnSegmented {
        id: sections
        objectName: "admin-ivr-tabs"
        visible: st.showSwitch
        x: 12; y: 8
        width: parent.width - 24
        selected: st.section
        options: [{ key: "admin-ivr-tab-numbers", value: "numbers", label: tab.t("app.admin.ivr_numbers") },
                  { key: "admin-ivr-tab-greetings", value: "greetings", label: tab.t("app.admin.ivr_greetings") }]
        onChanged: (value) => st.choose(value)
    }
    Loader {
        y: sections.visible ? sections.y + sections.height + 8 : 0
        width: parent.width
        height: parent.height - y
        active: st.section === "numbers"
        sourceComponent: InboundRoutesSection {}
    }
    Loader {
        y: sections.visible ? sections.y + sections.height + 8 : 0
        width: parent.width
        height: parent.height - y
        active: st.section === "greetings"
        sourceComponent: IvrGreetingsSection {}
    }
}
