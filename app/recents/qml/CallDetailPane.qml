pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Recents
import Tarn.Registry

// One call of the history beside the list: the party with call back and copy, this call, its
// summary and quality, and the other recent calls with the same party.
Flickable {
    id: pane
    property var hub: null
    property string rowKey: ""
    objectName: "call-detail-" + rowKey.replace(/^call:/, "")
    // Read again on each change of the hub (a favourite mark, the colleagues loaded).
    property int hubRevision: 0
    Connections {
        target: pane.hub
        function onChanged() { pane.hubRevision++ }
    }
    readonly property var d: { pane.hubRevision; return hub && rowKey !== "" ? hub.details.detailOf(rowKey) : ({}) }
    signal copied()
    CallDetailLists { id: lists }
    function showLists() {
        if (pane.hub && pane.rowKey !== "") lists.show(pane.d)
        else lists.clear()
    }
    Component.onCompleted: pane.showLists()
    // The party's contact is looked up when the call shows and after the books change.
    onDChanged: {
        pane.showLists()
        if (!pane.hub || pane.rowKey === "") return
        pane.hub.actions.lookUpContact(pane.rowKey)
        pane.hub.details.lookUpScreening(pane.rowKey)
        pane.hub.details.lookUpTranscript(pane.rowKey)
    }
    contentHeight: column.height + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        width: Math.min(pane.width - 48, 560)
        x: (pane.width - width) / 2
        y: 24
        spacing: 16

        TarnAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 96
            name: pane.d.label !== pane.d.number ? (pane.d.label || "") : ""
        }
        TarnLabel {
            objectName: "call-detail-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: "title"
            textFormat: Text.PlainText
            text: pane.d.label || "?"
            maximumLineCount: 2
        }
        TarnLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: TarnTokens.textSecondary
            text: [pane.d.direction, pane.d.talkTime].filter(x => x).join(" · ")
        }
        // The actions on one centred line while they fit, else wrapped onto more lines.
        Flow {
            id: detailActions
            width: parent.width
            spacing: 8
            readonly property real lineWidth: {
                let w = -spacing
                for (let i = 0; i < children.length; ++i)
                    if (children[i].visible) w += children[i].width + spacing
                return w
            }
            leftPadding: Math.max(0, (width - lineWidth) / 2)
            TarnButton {
                objectName: "call-detail-call"
                visible: pane.d.canCallBack === true
                icon: TarnIcons.phone
                label: Texts.t("app.nav.call_back")
                onClicked: pane.hub.dialing.callBack(pane.rowKey)
            }
            TarnButton {
                objectName: "call-detail-video"
                visible: pane.d.canCallBack === true
                variant: "secondary"
                icon: TarnIcons.video
                label: Texts.t("app.call.video.start")
                onClicked: pane.hub.dialing.callBack(pane.rowKey, true)
            }
            TarnPartSlot {
                active: pane.d.canJira === true
                visible: active
                sourceComponent: Component {
                    TarnButton {
                        objectName: "call-detail-jira"
                        variant: "secondary"
                        label: Texts.t("app.jira_issue.create")
                        onClicked: pane.hub.actions.createCallJiraIssue(pane.rowKey)
                    }
                }
            }
            TarnPartSlot {
                active: pane.d.canDisposition === true
                visible: active
                sourceComponent: Component {
                    TarnButton {
                        objectName: "call-detail-disposition"
                        variant: "secondary"
                        label: Texts.t("app.agent.disposition_title")
                        onClicked: pane.hub.actions.setDisposition(pane.rowKey)
                    }
                }
            }
            TarnPartSlot {
                active: (pane.d.textNumber || "") !== ""
                visible: active
                sourceComponent: Component {
                    TarnButton {
                        objectName: "call-detail-text"
                        variant: "secondary"
                        icon: TarnIcons.message
                        label: Texts.t("app.nav.text_message")
                        onClicked: {
                            textSheet.active = true
                            if (textSheet.item) textSheet.item.openFor(pane.d.textNumber, "", "", null)
                        }
                    }
                }
            }
            TarnPartSlot {
                active: (pane.d.colleagueId || "") !== ""
                visible: active
                sourceComponent: Component {
                    TarnButton {
                        objectName: "call-detail-message"
                        variant: "secondary"
                        icon: TarnIcons.message
                        label: Texts.t("app.nav.message")
                        onClicked: pane.hub.actions.messageParty(pane.rowKey)
                    }
                }
            }
            TarnPartSlot {
                active: pane.d.canFavourite === true
                visible: active
                sourceComponent: Component {
                    TarnIconButton {
                        objectName: "call-detail-fav"
                        icon: TarnIcons.star
                        selected: pane.d.favourite === true
                        tooltip: Texts.t(pane.d.favourite ? "app.nav.unfavourite" : "app.nav.favourite")
                        onClicked: pane.hub.actions.toggleFavourite(pane.rowKey)
                    }
                }
            }
            TarnButton {
                objectName: "call-detail-copy"
                visible: (pane.d.number || "") !== ""
                variant: "secondary"
                label: Texts.t("app.history.copy_number")
                onClicked: if (pane.hub.actions.copyNumber(pane.rowKey)) pane.copied()
            }
        }
        TarnPartSlot {
            width: parent.width
            fillsWidth: true
            active: (pane.d.number || "") !== ""
            visible: active
            sourceComponent: Component {
                TarnSection {
                    width: parent.width
                    TarnListTile {
                        width: parent.width
                        title: Texts.t(pane.d.numberKey || "app.nav.number")
                        subtitle: pane.d.number || ""
                    }
                    TarnPartSlot {
                        width: parent.width
                        fillsWidth: true
                        active: (pane.d.contactRoute || "") !== ""
                        visible: active
                        sourceComponent: Component {
                            TarnListTile {
                                objectName: "call-detail-open-contact"
                                width: parent.width
                                tappable: true
                                title: Texts.t("app.history.open_contact")
                                onTapped: pane.hub.actions.openContact(pane.rowKey)
                            }
                        }
                    }
                    TarnPartSlot {
                        width: parent.width
                        fillsWidth: true
                        active: pane.d.canBlock === true
                        visible: active
                        sourceComponent: Component {
                            TarnListTile {
                                objectName: "call-detail-block"
                                width: parent.width
                                tappable: true
                                destructive: true
                                title: Texts.t("app.blocklist.block_number")
                                onTapped: pane.hub.actions.blockCaller(pane.rowKey)
                            }
                        }
                    }
                    TarnPartSlot {
                        width: parent.width
                        fillsWidth: true
                        active: pane.d.canSaveContact === true
                        visible: active
                        sourceComponent: Component {
                            TarnListTile {
                                objectName: "call-detail-save"
                                width: parent.width
                                tappable: true
                                title: Texts.t("app.nav.save_contact")
                                onTapped: pane.hub.actions.saveContact(pane.rowKey)
                            }
                        }
                    }
                }
            }
        }
        TarnSection {
            width: parent.width
            header: Texts.t("app.history.this_call")
            TarnListTile {
                objectName: "call-detail-this"
                width: parent.width
                title: [pane.d.direction, pane.d.outcome].filter(x => x).join(" · ")
                subtitle: [pane.d.when, pane.d.talkTime].filter(x => x).join(" · ")
            }
        }
        // The assistant's screening of the call, when it screened it.
        TarnPartSlot {
            width: parent.width
            fillsWidth: true
            active: (pane.d.screeningId || "") !== ""
            visible: active
            sourceComponent: Component {
                TarnSection {
                    width: parent.width
                    TarnListTile {
                        objectName: "screened-link-" + pane.rowKey.replace(/^call:/, "")
                        width: parent.width
                        tappable: true
                        chevron: true
                        title: Texts.t("app.screening.link_title")
                        subtitle: pane.d.screeningDetail || ""
                        leading: Component {
                            TarnIcon {
                                code: TarnIcons.person
                                size: 24
                                color: TarnTokens.accent
                            }
                        }
                        onTapped: pane.hub.details.openScreening(pane.rowKey)
                    }
                }
            }
        }
        TarnPartSlot {
            width: parent.width
            fillsWidth: true
            active: (pane.d.summary || "") !== ""
            visible: active
            sourceComponent: Component {
                TarnSection {
                    width: parent.width
                    header: Texts.t("app.history.summary_title")
                    TarnListTile {
                        objectName: "call-detail-summary"
                        width: parent.width
                        titleStyle: "body"
                        titleMaxLines: 20
                        title: pane.d.summary || ""
                    }
                }
            }
        }
        // On-device AI's summary of the call, when that feature is built in (it takes no space
        // while this computer cannot summarise).
        Loader {
            id: ondeviceSlot
            objectName: "call-detail-ondevice-slot"
            readonly property string page: ShellServices.featurePage("call-detail-ondevice")
            readonly property string callId: pane.rowKey.replace(/^call:/, "")
            readonly property var part: item
            active: ondeviceSlot.page !== "" && ondeviceSlot.callId !== ""
            width: parent.width
            height: ondeviceSlot.part ? ondeviceSlot.part.implicitHeight : 0
            source: ondeviceSlot.page
            onLoaded: ondeviceSlot.part.callId = Qt.binding(() => ondeviceSlot.callId)
        }
        TarnSection {
            objectName: "call-detail-transcript"
            width: parent.width
            visible: transcriptLines.count > 0
            header: Texts.t("app.vm.transcript_title")
            Column {
                width: parent ? parent.width : 0
                Repeater {
                    id: transcriptLines
                    model: lists.transcript
                    TarnListTile {
                        required property string lineControl
                        required property string lineText
                        required property bool lineHeading
                        objectName: "call-detail-" + lineControl
                        width: parent ? parent.width : 0
                        titleStyle: lineHeading ? "label" : "body"
                        titleMaxLines: 20
                        title: lineText
                        Accessible.role: lineHeading ? Accessible.Heading : Accessible.StaticText
                    }
                }
            }
        }
        TarnPartSlot {
            width: parent.width
            fillsWidth: true
            active: (pane.d.codec || "") !== "" || (pane.d.mos || "") !== "" || pane.d.oneWayAudio === true
            visible: active
            sourceComponent: Component {
                TarnSection {
                    width: parent.width
                    header: Texts.t("app.history.quality_title")
                    TarnListTile {
                        objectName: "call-detail-codec"
                        width: parent.width
                        visible: (pane.d.codec || "") !== ""
                        title: Texts.t("app.history.codec")
                        subtitle: pane.d.codec || ""
                    }
                    TarnListTile {
                        objectName: "call-detail-mos"
                        width: parent.width
                        visible: (pane.d.mos || "") !== ""
                        title: Texts.t("app.history.mos")
                        subtitle: (pane.d.mos || "") + ((pane.d.mosGrade || "") !== "" ? " · " + Texts.t("app.history.quality_" + pane.d.mosGrade) : "")
                    }
                    TarnListTile {
                        width: parent.width
                        visible: pane.d.oneWayAudio === true
                        title: Texts.t("app.history.one_way_audio")
                    }
                }
            }
        }
        TarnSection {
            width: parent.width
            header: Texts.t("app.nav.recent_calls")
            TarnListTile {
                width: parent.width
                title: pane.d.when || ""
                subtitle: [pane.d.direction, pane.d.talkTime].filter(x => x).join(" · ")
            }
            Column {
                width: parent ? parent.width : 0
                Repeater {
                    model: lists.related
                    TarnListTile {
                        required property string relatedWhen
                        required property string relatedDirection
                        required property string relatedTalkTime
                        width: parent ? parent.width : 0
                        title: relatedWhen
                        subtitle: relatedDirection !== "" && relatedTalkTime !== "" ? relatedDirection + " · " + relatedTalkTime
                                : relatedDirection + relatedTalkTime
                    }
                }
            }
        }
    }
    // The SMS feature's sheet for a text to the number.
    Loader {
        id: textSheet
        active: false
        source: pane.hub ? pane.hub.actions.smsSheet : ""
    }
}
