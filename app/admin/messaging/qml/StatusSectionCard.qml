pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Design
import Tarn.Registry

// One section of a status tab: icon, title and a dot in the section's tone; under it a spinner
// while it loads, the error text after a failure, or its rows. `section` is one entry of the
// state's sections; rows hold text pieces {text} or {key, args}.
TarnCard {
    id: card
    property var section: ({})
    readonly property int rev: ShellServices.textRevision
    function t(key, args) {
        return ShellServices.text(key, card.rev, args === undefined ? {} : args);
    }
    function piece(p) {
        return p ? (p.key ? card.t(p.key, p.args || {}) : (p.text || "")) : "";
    }
    function listed(texts) {
        const out = []
        for (let i = 0; i < texts.length; ++i)
            if (texts[i] !== "") out.push(texts[i])
        return out.join(", ")
    }
    function joined(parts) {
        const out = [];
        for (let i = 0; i < (parts || []).length; ++i)
            out.push(card.piece(parts[i]));
        return out.join(" · ");
    }
    readonly property string phase: section.phase || "loading"
    objectName: section.id || ""
    Accessible.role: Accessible.Grouping
    Accessible.name: card.t(section.titleKey || "")

    Column {
        id: rowsColumn
        width: parent.width
        spacing: 10
        Row {
            spacing: 8
            width: parent.width
            TarnIcon {
                code: TarnIcons[card.section.icon || "information"]
                size: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            TarnLabel {
                textStyle: "title"
                text: card.t(card.section.titleKey || "")
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Rectangle {
                objectName: (card.section.id || "") + "-tone-" + (card.phase === "data" ? card.section.tone : "neutral")
                width: 8
                height: 8
                radius: 4
                anchors.verticalCenter: parent.verticalCenter
                color: TarnTokens.toneForeground(card.phase === "data" ? card.section.tone : "neutral")
                Accessible.ignored: true
            }
        }
        TarnSpinner {
            visible: card.phase === "loading"
            size: 20
            strokeWidth: 2
        }
        TarnLabel {
            objectName: (card.section.id || "") + "-error"
            visible: card.phase === "error"
            width: parent.width
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            color: TarnTokens.dangerText
            text: card.t(card.section.errorKey || "app.admin.err_generic")
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Repeater {
            model: card.phase === "data" ? (card.section.rows || []) : []
            delegate: Column {
                id: rowItem
                required property var modelData
                readonly property var row: modelData
                readonly property string kind: ["value", "number", "cap", "esim"].indexOf(row.kind) >= 0 ? row.kind : "line"
                width: rowsColumn.width
                TarnLabel {
                    visible: rowItem.kind === "line"
                    objectName: rowItem.row.key || ""
                    width: rowItem.width
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    color: rowItem.row.muted ? TarnTokens.textSecondary : TarnTokens.textPrimary
                    textStyle: rowItem.row.muted ? "caption" : "body"
                    text: card.joined(rowItem.row.parts)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item {
                    visible: rowItem.kind === "value"
                    width: rowItem.width
                    height: Math.max(labelText.implicitHeight, valueText.implicitHeight)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: labelText.text + ": " + valueText.text
                    TarnLabel {
                        id: labelText
                        width: parent.width - valueText.width - 12
                        text: card.joined(rowItem.row.label)
                        color: TarnTokens.textSecondary
                    }
                    TarnLabel {
                        id: valueText
                        objectName: rowItem.row.valueKey || ""
                        anchors.right: parent.right
                        text: card.piece(rowItem.row.value)
                    }
                }
                Item {
                    id: numberItem
                    visible: rowItem.kind === "number"
                    objectName: rowItem.row.key || ""
                    width: rowItem.width
                    height: Math.max(texts.implicitHeight, pill.height) + 4
                    Accessible.role: Accessible.ListItem
                    Accessible.name: rowItem.row.title + ", " + card.joined(rowItem.row.parts) + ", " + pill.text
                    Column {
                        id: texts
                        width: parent.width - pill.width - 12
                        TarnLabel {
                            width: parent.width
                            text: rowItem.row.title || ""
                        }
                        TarnLabel {
                            width: parent.width
                            textStyle: "caption"
                            color: TarnTokens.textSecondary
                            text: card.joined(rowItem.row.parts)
                        }
                    }
                    TarnStatusPill {
                        id: pill
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.piece(rowItem.row.pill)
                        tone: rowItem.row.pillTone || "neutral"
                    }
                }
                Column {
                    id: capItem
                    visible: rowItem.kind === "cap"
                    objectName: rowItem.row.key || ""
                    width: rowItem.width
                    spacing: 4
                    Accessible.role: Accessible.ListItem
                    Accessible.name: capLabel.text + ": " + capValue.text
                    Item {
                        width: parent.width
                        height: Math.max(capLabel.implicitHeight, capValue.implicitHeight)
                        TarnLabel {
                            id: capLabel
                            width: parent.width - capValue.width - 12
                            color: TarnTokens.textSecondary
                            text: card.joined(rowItem.row.label)
                        }
                        TarnLabel {
                            id: capValue
                            anchors.right: parent.right
                            text: card.piece(rowItem.row.value)
                        }
                    }
                    B.ProgressBar {
                        objectName: (rowItem.row.key || "") + "-bar" + (rowItem.row.barDanger ? "-danger" : "")
                        visible: rowItem.row.bar === true
                        width: parent.width
                        from: 0
                        to: 1
                        value: rowItem.row.progress || 0
                        Accessible.name: capValue.text
                        background: Rectangle {
                            implicitHeight: 6
                            radius: 3
                            color: TarnTokens.fill
                        }
                        contentItem: Item {
                            Rectangle {
                                width: parent.width * (rowItem.row.progress || 0)
                                height: parent.height
                                radius: 3
                                color: rowItem.row.barDanger ? TarnTokens.danger : TarnTokens.accent
                            }
                        }
                    }
                }
                Column {
                    id: esimItem
                    visible: rowItem.kind === "esim"
                    objectName: rowItem.row.key || ""
                    width: rowItem.width
                    spacing: 4
                    Accessible.role: Accessible.ListItem
                    Accessible.name: card.listed([head.text, statusPill.text, meta.text, progressLine.visible ? progressLine.text : "", errorLine.visible ? errorLine.text : "", refundPill.visible ? refundPill.text : ""])
                    Item {
                        width: parent.width
                        height: Math.max(head.implicitHeight, statusPill.height)
                        TarnLabel {
                            id: head
                            width: parent.width - statusPill.width - 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: card.piece(rowItem.row.head)
                        }
                        TarnStatusPill {
                            id: statusPill
                            objectName: rowItem.row.pillKey || ""
                            anchors.right: parent.right
                            text: card.piece(rowItem.row.pill)
                            tone: rowItem.row.pillTone || "neutral"
                        }
                    }
                    TarnLabel {
                        id: meta
                        width: parent.width
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                        text: card.joined(rowItem.row.parts)
                    }
                    B.ProgressBar {
                        objectName: (rowItem.row.key || "") + "-bar"
                        visible: rowItem.row.bar === true
                        width: parent.width
                        from: 0
                        to: 1
                        value: rowItem.row.progress || 0
                        Accessible.name: progressLine.text
                    }
                    TarnLabel {
                        id: progressLine
                        visible: rowItem.row.bar === true
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                        text: card.piece(rowItem.row.progressLine)
                    }
                    TarnLabel {
                        id: errorLine
                        visible: (rowItem.row.error || "") !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                        color: TarnTokens.dangerText
                        text: rowItem.row.error || ""
                    }
                    TarnStatusPill {
                        id: refundPill
                        visible: rowItem.row.refunded === true
                        tone: "neutral"
                        text: card.t("app.admin_more.esim_refunded")
                    }
                }
            }
        }
    }
}
