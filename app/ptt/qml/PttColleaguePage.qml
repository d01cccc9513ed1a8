pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Ptt
import Tarn.Registry

// Route "/ptt/direct/new": colleagues picked (at most 15) for a new private channel. The talk
// button creates it, joins it and gives way to its screen; a failure keeps the selection.
SimplePage {
    id: page
    objectName: "ptt-colleagues"
    property var route
    title: Texts.t("app.pttquick.pick_title")

    PttColleaguePickerView {
        id: st
        onOpened: (route) => { page.back(); ShellServices.push(route) }
        onNotice: (key) => TarnItems.showToast(page, Texts.t(key), {"kind": "error"})
    }
    Component.onCompleted: st.start()

    TarnSearchField {
        width: parent.width
        hint: Texts.t("app.pttquick.search")
        inputKey: "ptt-colleagues-search"
        onChanged: (text) => st.search = text
    }
    TarnSpinner {
        objectName: "ptt-colleagues-loading"
        visible: st.loading
        width: 20
        height: 20
        anchors.horizontalCenter: parent.horizontalCenter
    }
    TarnEmptyState {
        objectName: "ptt-colleagues-failed"
        visible: st.failed
        width: parent.width
        icon: TarnIcons.people
        title: Texts.t("app.ptt.load_failed")
    }
    TarnSection {
        visible: !st.loading && !st.failed && st.shownCount > 0
        width: parent.width
        Column {
            id: people
            width: parent ? parent.width : 0
            Repeater {
                model: st.colleagues
                delegate: SelectableTile {
                    id: person
                    required property string userId
                    required property string name
                    required property string extension
                    required property bool selected
                    objectName: "ptt-colleague-" + person.userId
                    width: people.width
                    title: person.name
                    subtitle: person.extension
                    selected: person.selected
                    onChanged: st.toggle(person.userId)
                }
            }
        }
    }
    TarnButton {
        objectName: "ptt-colleagues-talk"
        width: parent.width
        expand: true
        label: Texts.t("app.pttquick.talk_with", {count: st.selectedCount})
        enabled: st.selectedCount > 0 && !st.busy
        loading: st.busy
        Accessible.name: label
        onClicked: st.talk()
    }
}
