pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Extensions
import Tarn.Registry

// Route "/settings/esims": the eSIMs the company issued to the user; a row opens its page.
// Pull down to load the list again.
SimplePage {
    id: page
    objectName: "myesim-page"
    property var route
    title: Texts.t("app.myesim.title")
    refreshKey: "myesim-refresh"
    onRefreshRequested: st.refresh()

    MyEsimListState {
        id: st
        onChanged: if (!st.refreshing) page.refreshDone()
    }
    Component.onCompleted: st.start()

    TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
    TarnLabel {
        objectName: "myesim-failed"
        visible: st.phase === "failed"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        maximumLineCount: 8
        text: Texts.t("app.myesim.err_load")
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    Column {
        objectName: "myesim-list"
        visible: st.phase === "list" || st.phase === "empty"
        width: parent.width
        spacing: 16
        TarnLabel {
            width: parent.width
            maximumLineCount: 8
            color: TarnTokens.textSecondary
            text: Texts.t("app.myesim.lead")
        }
        TarnEmptyState {
            objectName: "myesim-empty"
            visible: st.phase === "empty"
            width: parent.width
            title: Texts.t("app.myesim.empty_title")
            message: Texts.t("app.myesim.empty")
        }
        TarnSection {
            id: section
            visible: st.phase === "list"
            width: parent.width
            Repeater {
                model: st.rows
                delegate: TarnListTile {
                    id: row
                    required property string esimId
                    required property string name
                    required property string kindKey
                    required property string number
                    required property bool hasData
                    required property string dataLeft
                    required property string dataTotal
                    required property bool dataOff
                    required property string stateKey
                    required property string tone
                    objectName: "myesim-" + esimId
                    title: name
                    width: section.width
                    tappable: true
                    chevron: true
                    subtitle: {
                        const parts = [Texts.t(row.kindKey)]
                        if (row.number !== "") parts.push(row.number)
                        if (row.hasData) {
                            let line = Texts.t("app.myesim.data_left", { "left": row.dataLeft, "total": row.dataTotal })
                            if (row.dataOff) line += " · " + Texts.t("app.myesim.data_off")
                            parts.push(line)
                        }
                        return parts.join(" · ")
                    }
                    Accessible.name: row.name + ", " + Texts.t(row.stateKey)
                    trailing: Component {
                        TarnBadge { label: Texts.t(row.stateKey); tone: row.tone }
                    }
                    onTapped: ShellServices.router.push("/settings/esims/" + encodeURIComponent(row.esimId))
                }
            }
        }
        TarnLabel {
            width: parent.width
            maximumLineCount: 8
            color: TarnTokens.textSecondary
            text: Texts.t("app.myesim.support")
        }
    }
}
