pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Ai
import Tarn.Design

// The colleague a live screening goes to: a search over the directory's colleagues with an
// extension; a tap gives `chosen(extension)`, dismissing it gives nothing.
B.Popup {
    id: sheet
    objectName: "screening-colleague-sheet"
    signal chosen(string extension)
    parent: T.Overlay.overlay
    width: parent ? Math.min(parent.width, 560) : 420
    height: parent ? parent.height * 0.7 : 420
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    modal: true; focus: true; padding: 0
    closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
    background: Rectangle { color: TarnTokens.background; border.color: TarnTokens.border; radius: 12 }
    // Each opening starts with an empty query.
    onAboutToShow: {
        st.start()
        st.query = ""
        input.text = ""
    }

    ForwardColleagueState { id: st }

    contentItem: Column {
        Item {
            id: search
            width: parent.width
            height: input.height + 24
            TarnSearchInput {
                id: input
                x: 16; y: 12
                width: parent.width - 32
                hint: Texts.t("app.screening.forward_search")
                fieldKey: "screening-colleague-search"
                clearTooltip: Texts.t("app.settings.clear")
                onChanged: (text) => st.query = text
            }
        }
        TarnEmptyState {
            objectName: "screening-colleague-none"
            visible: list.count === 0
            width: parent.width
            icon: TarnIcons.people
            title: Texts.t("app.screening.forward_none")
        }
        ListView {
            id: list
            visible: list.count > 0
            width: parent.width
            height: sheet.height - search.height
            clip: true
            model: st.matches
            delegate: TarnListTile {
                id: row
                required property string colleagueName
                required property string extension
                objectName: "screening-colleague-" + row.extension
                width: ListView.view.width
                title: row.colleagueName !== "" ? row.colleagueName : row.extension
                subtitle: row.colleagueName !== "" ? row.extension : ""
                leading: Component { TarnAvatar { name: row.title; size: 36 } }
                tappable: true
                Accessible.name: subtitle !== "" ? title + ", " + subtitle : title
                onTapped: { sheet.close(); sheet.chosen(row.extension) }
            }
        }
    }
}
