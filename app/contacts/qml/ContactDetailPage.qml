pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Contacts
import Tarn.Design
import Tarn.Registry

// Route "/contacts/:book/:id": one stored contact. Its name, company and book (and the presence
// of the colleague whose extension its number is), calls, texts and star, one row per number, e-mail
// and notes, the VIP switch of its first number, and the calls with its numbers. The edit button and the
// delete item show only where the user may change the contact; a delete asks first.
// Embedded beside the people list, it is given its book and id and closes with its own button
// (or Esc) instead of going back.
Item {
    id: root
    property var route
    property bool embedded: false
    signal closed()
    function toast(message) {
        TarnItems.showToast(root.parent, message, {})
    }
    function leave() {
        if (root.embedded) root.closed()
        else page.back()
    }
    property string book: route && route.params ? route.params.book || "personal" : "personal"
    property string contactId: route && route.params ? decodeURIComponent(route.params.id || "") : ""

    ContactPageState {
        id: contact
        onDeleted: {
            root.toast(Texts.t("app.contacts.deleted"))
            root.leave()
        }
        onFailed: (textKey) => root.toast(Texts.t(textKey))
    }
    ColleagueActions {
        id: dialling
        onNotice: (key) => root.toast(Texts.t(key))
    }
    ContactQuickActions {
        id: starring
        onStarResult: (textKey, name, failed) => root.toast(Texts.t(textKey, { name: name.trim() }))
    }
    ContactExtrasState {
        id: extras
        numbers: contact.numberList
    }
    // A text to one of the numbers: the SMS feature's sheet, which opens the thread it went into.
    function textTo(number, opener) {
        smsSheet.active = true
        if (root.smsSheetItem) root.smsSheetItem.openFor(number, "", "", opener)
    }
    // Typed loosely: the sheet comes from the SMS feature, which this page does not import.
    readonly property var smsSheetItem: smsSheet.item
    Loader {
        id: smsSheet
        active: false
        source: extras.smsSheet
    }
    Component.onCompleted: {
        extras.start()
        starring.start()
        contact.open(root.book, root.contactId)
        if (root.embedded) page.forceActiveFocus()
    }

    SimplePage {
        id: page
        objectName: "contact-page"
        anchors.fill: parent
        title: contact.displayName
        Keys.onEscapePressed: (e) => { e.accepted = root.embedded; if (root.embedded) root.closed() }

        TarnLabel {
            objectName: "contact-problem"
            width: parent.width
            visible: contact.problemKey !== ""
            wrapMode: Text.Wrap
            color: TarnTokens.danger
            text: Texts.t(contact.problemKey)
        }
        TarnAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            objectName: "contact-avatar"
            visible: contact.found
            size: 96
            name: contact.displayName
            presence: contact.book === "device" ? "" : extras.dot
        }
        TarnLabel {
            objectName: "contact-name"
            width: parent.width
            visible: contact.found
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            textStyle: "title"
            wrapMode: Text.Wrap
            text: contact.displayName
        }
        TarnLabel {
            objectName: "contact-subtitle"
            width: parent.width
            visible: contact.found
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            color: TarnTokens.textSecondary
            wrapMode: Text.Wrap
            text: {
                const bookLine = Texts.t(contact.book === "company" ? "app.contacts.book.company"
                                         : contact.book === "device" ? "app.contacts.book.device"
                                         : "app.contacts.book.mine")
                return contact.companyLine !== "" ? contact.companyLine + " · " + bookLine : bookLine
            }
        }
        Flow {
            width: parent.width
            visible: contact.found
            spacing: 8
            TarnButton {
                objectName: "contact-primary-call"
                visible: contact.primaryNumber !== ""
                icon: TarnIcons.phone
                label: Texts.t("app.nav.call")
                onClicked: dialling.call(contact.primaryNumber, false)
            }
            TarnButton {
                id: primarySms
                objectName: "contact-primary-sms"
                visible: contact.primaryNumber !== "" && extras.smsSheet !== ""
                variant: "secondary"
                icon: TarnIcons.message
                label: Texts.t("app.nav.message")
                onClicked: root.textTo(contact.primaryNumber, primarySms)
            }
            TarnButton {
                objectName: "contact-video"
                visible: contact.primaryNumber !== ""
                variant: "secondary"
                label: Texts.t("app.call.video.start")
                onClicked: dialling.call(contact.primaryNumber, true)
            }
            TarnButton {
                objectName: "contact-fav"
                visible: contact.book !== "device"
                readonly property bool starred: starring.revision >= 0 && starring.isStarred(contact.contactId)
                variant: "secondary"
                icon: TarnIcons.star
                label: Texts.t(starred ? "app.nav.unfavourite" : "app.nav.favourite")
                onClicked: starring.toggleStar(contact.contactId, contact.displayName)
            }
        }
        // One row per number: a tap or Return dials it, a long press copies it; with two
        // numbers each row has its own call button.
        TarnSection {
            width: parent.width
            visible: contact.numberList.length > 0
            Repeater {
                model: contact.numbers
                delegate: TarnListTile {
                    id: numberRow
                    required property string number
                    required property string labelKey
                    required property int index
                    objectName: "contact-number-" + index
                    width: parent ? parent.width : 0
                    title: numberRow.number
                    subtitle: Texts.t(numberRow.labelKey)
                    tappable: true
                    onTapped: dialling.call(numberRow.number, false)
                    onLongPressed: dialling.copyNumber(numberRow.number)
                    trailing: Row {
                        visible: contact.numberList.length > 1
                        TarnIconButton {
                            objectName: "contact-sms-" + numberRow.index
                            visible: extras.smsSheet !== ""
                            icon: TarnIcons.message
                            tooltip: Texts.t("app.nav.message")
                            onClicked: root.textTo(numberRow.number, numberRow)
                        }
                        TarnIconButton {
                            objectName: "contact-call-" + numberRow.index
                            icon: TarnIcons.phone
                            tooltip: Texts.t("app.nav.call")
                            onClicked: dialling.call(numberRow.number, false)
                        }
                    }
                }
            }
        }
        TarnSection {
            width: parent.width
            visible: contact.email !== "" || contact.notes !== ""
            TarnListTile {
                objectName: "contact-email-row"
                width: parent ? parent.width : 0
                visible: contact.email !== ""
                title: contact.email
                subtitle: Texts.t("app.contacts.field.email")
            }
            TarnListTile {
                objectName: "contact-notes-row"
                width: parent ? parent.width : 0
                visible: contact.notes !== ""
                title: contact.notes
                subtitle: Texts.t("app.contacts.field.notes")
            }
        }
        TarnSwitchRow {
            objectName: "contact-vip"
            width: parent.width
            visible: contact.found && extras.vipNumber !== ""
            title: Texts.t("app.people.vip.title")
            subtitle: Texts.t("app.people.vip.hint")
            value: extras.vip
            onChanged: extras.toggleVip()
        }
        PersonActivitySections {
            width: parent.width
            visible: contact.found
            numbers: extras.numbers
        }
    }
    TarnIconButton {
        objectName: "contact-close"
        visible: root.embedded
        x: 8
        y: 8
        icon: TarnIcons.close
        tooltip: Texts.t("app.common.close")
        onClicked: root.closed()
    }
    Row {
        anchors { right: parent.right; rightMargin: 8; top: parent.top; topMargin: 8 }
        spacing: 4
        TarnButton {
            objectName: "contact-edit"
            anchors.verticalCenter: parent.verticalCenter
            visible: contact.editable
            enabled: !contact.deleting
            variant: "secondary"
            size: "small"
            label: Texts.t("app.contacts.edit")
            onClicked: ShellServices.push(contact.editRoute())
        }
        TarnMoreButton {
            objectName: "contact-more"
            visible: contact.found && (contact.editable || contact.primaryNumber !== "")
            tooltip: Texts.t("app.ux.more_actions")
            title: contact.displayName
            actions: {
                const list = []
                if (contact.primaryNumber !== "")
                    list.push({
                        label: Texts.t("app.blocklist.block_number"), key: "contact-block",
                        run: function () { blockSheet.block(contact.primaryNumber) }
                    })
                if (contact.editable && !contact.deleting)
                    list.push({
                        label: Texts.t("app.contacts.delete"), destructive: true, key: "contact-delete",
                        run: function () { confirmDelete.open() }
                    })
                return list
            }
        }
    }
    // The contact's number blocked in the blocklist's own sheet.
    ContactBlockSheetSlot {
        id: blockSheet
        onBlocked: root.toast(Texts.t("app.blocklist.added"))
    }
    B.Popup {
        id: confirmDelete
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        onOpened: cancelDelete.forceActiveFocus(Qt.TabFocusReason)
        contentItem: TarnDialog {
            objectName: "contact-delete-dialog"
            title: Texts.t("app.contacts.delete_title")
            content: Component {
                TarnLabel {
                    objectName: "contact-delete-body"
                    width: 320
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: Texts.t("app.contacts.delete_body", { name: contact.displayName })
                }
            }
            actions: [
                TarnButton {
                    id: cancelDelete
                    objectName: "contact-delete-cancel"
                    variant: "ghost"
                    size: "small"
                    label: Texts.t("app.contacts.cancel")
                    onClicked: confirmDelete.close()
                },
                TarnButton {
                    objectName: "contact-delete-confirm"
                    variant: "danger"
                    size: "small"
                    label: Texts.t("app.contacts.delete")
                    onClicked: {
                        confirmDelete.close()
                        contact.remove()
                    }
                }
            ]
        }
    }
}
