pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contacts
import Tarn.Design

// What the company's connected integrations found for the people search: a row per hit (with
// its call button when it has a number; left out where the list sorts the hits in among its own
// rows), a line per integration that failed, and a line when every integration answered with
// nobody.
Column {
    id: root
    objectName: "contacts-external"
    property string query: ""
    // Only the shown section asks (the list's footer and the empty state's section take turns).
    property bool active: true
    property bool showHits: true
    // Under the list's own hits, "nothing found" in the integrations would read as if the
    // search found nobody: the line is left out there.
    property bool listHasHits: false
    visible: root.active && external.active
    height: visible ? implicitHeight : 0

    ExternalContactsState {
        id: external
        query: root.active ? root.query : ""
    }

    Item {
        width: root.width
        height: 52
        visible: external.loading
        TarnSpinner {
            objectName: "contacts-external-loading"
            anchors.centerIn: parent
            size: 20
        }
    }
    Repeater {
        model: root.showHits ? external.rows : null
        delegate: TarnListTile {
            id: hit
            required property string rowKey
            required property string matchId
            required property string hitName
            required property string hitDetail
            required property string number
            required property string source
            objectName: "contact-external-" + hit.source + "-" + hit.matchId
            width: root.width
            title: hit.hitName
            subtitle: hit.hitDetail
            // A hit whose number is a colleague's or a saved contact's opens them.
            leading: Component {
                PersonLinkArea {
                    objectName: "contact-external-link-" + hit.matchId
                    width: 40
                    height: 40
                    number: hit.number
                    name: hit.hitName
                    TarnAvatar { size: 40; name: hit.hitName }
                }
            }
            trailing: Component {
                TarnIconButton {
                    objectName: "contact-external-call-" + hit.matchId
                    visible: hit.number !== ""
                    icon: TarnIcons.phone
                    hasColour: true
                    colour: TarnTokens.success
                    tooltip: Texts.t("app.contacts.call") + " " + hit.hitName
                    onClicked: external.call(hit.rowKey)
                }
            }
        }
    }
    Repeater {
        model: external.failedSources
        delegate: TarnLabel {
            id: failed
            required property string modelData
            objectName: "contacts-external-failed"
            x: 16
            width: root.width - 32
            topPadding: 6
            bottomPadding: 6
            textFormat: Text.PlainText
            maximumLineCount: 3
            textStyle: "caption"
            color: TarnTokens.warningText
            text: Texts.t("app.contacts.external_failed", { source: failed.modelData })
        }
    }
    TarnLabel {
        objectName: "contacts-external-empty"
        visible: external.nothingFound && !root.listHasHits
        width: root.width
        padding: 12
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        textStyle: "caption"
        color: TarnTokens.textSecondary
        text: Texts.t("app.contacts.external_none")
    }
}
