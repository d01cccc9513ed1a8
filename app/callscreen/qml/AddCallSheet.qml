pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// Add to the call: colleagues, or the contacts of the phone books, and a typed number to tick
// (with what is ticked already on top), the keypad
// for a further call, and the add button for the ticked entries.
CallSheet {
    id: sheet
    sheetKey: "add-sheet"
    maxHeightShare: 0.92
    title: screen ? screen.text("app.call_add.title") : ""
    TarnTextField {
        width: parent.width
        inputKey: "add-search"
        hint: sheet.screen.text("app.call_add.search")
        text: sheet.screen.sheets.addQuery
        focus: true
        onEdited: (value) => sheet.screen.sheets.setAddQuery(value)
        Component.onCompleted: if (input) input.forceActiveFocus()
    }
    TarnSegmented {
        objectName: "add-tabs"
        width: parent.width
        selected: sheet.screen.sheets.addTab
        options: [{ key: "add-tab-colleagues", value: "colleagues", label: sheet.screen.text("app.call_add.tab_colleagues") },
                  { key: "add-tab-contacts", value: "contacts", label: sheet.screen.text("app.call_add.tab_contacts") }]
        onChanged: (value) => sheet.screen.sheets.setAddTab(value)
    }
    // Two or more live calls: each with its end button.
    CallSheetSectionHeader {
        objectName: "add-on-call-header"
        width: parent.width
        visible: onCall.count > 0
        text: sheet.screen.text("app.call_add.on_call")
    }
    Repeater {
        id: onCall
        model: sheet.screen.sheets.addOnCall
        Item {
            id: live
            required property string rowKey
            required property string label
            required property string detail
            required property string value
            objectName: rowKey
            width: parent ? parent.width : 0
            height: 52
            TarnAvatar {
                id: avatar
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                name: live.label
                size: 36
            }
            TarnLabel {
                anchors.left: avatar.right
                anchors.leftMargin: 12
                anchors.right: end.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: live.label
                textFormat: Text.PlainText
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            TarnIconButton {
                id: end
                objectName: "add-remove-" + live.value
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.close
                tooltip: live.detail
                onClicked: sheet.screen.sheets.endAddSheetCall(live.value)
            }
        }
    }
    CallSheetSectionHeader {
        objectName: "add-people"
        width: parent.width
        text: sheet.screen.text(sheet.screen.sheets.addTab === "contacts" ? "app.call_add.tab_contacts" : "app.call_add.people")
    }
    Column {
        objectName: "add-list"
        width: parent.width
        Repeater {
            id: picks
            model: sheet.screen.sheets.rows
            CallSheetRow {
                required rowKey
                required label
                required detail
                required selected
                check: true
                onChosen: sheet.screen.sheets.chooseRow(rowKey)
            }
        }
    }
    TarnLabel {
        objectName: "add-empty"
        width: parent.width
        visible: picks.count === 0
        text: sheet.screen.text(sheet.screen.sheets.addLoading ? "app.call_add.loading" : "app.call_add.empty")
        horizontalAlignment: Text.AlignHCenter
        color: TarnTokens.textSecondary
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        TarnButton {
            objectName: "add-keypad"
            variant: "ghost"
            label: sheet.screen.text("app.call_add.keypad")
            onClicked: sheet.screen.sheets.openSheet("addKeypad")
        }
        TarnButton {
            objectName: "add-go"
            variant: "primary"
            label: sheet.screen.sheets.addSelected === 0 ? sheet.screen.text("app.call_add.add_none")
                                                  : sheet.screen.text("app.call_add.add", { "count": sheet.screen.sheets.addSelected })
            enabled: sheet.screen.sheets.addSelected > 0 && sheet.screen.sheets.lineReady
            onClicked: sheet.screen.sheets.addSelectedCalls()
        }
    }
}
