pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contacts
import Tarn.Design
import Tarn.Platform
import Tarn.Recents
import Tarn.Shell

// Routes "/contacts/:book/new" and "/contacts/:book/:id": the contact form. A contact is saved
// in the book it belongs to; errors show after the first save attempt. A stored contact with a
// number has a more menu in the bar that blocks that number.
Item {
    id: root
    property var route
    function toast(message) {
        TarnItems.showToast(root.parent, message, {})
    }
    // The save button stays in the bottom bar while the form scrolls.
    SimplePage {
        id: page
        objectName: "contact-editor"
        anchors { top: parent.top; left: parent.left; right: parent.right; bottom: bar.top }
        readonly property var route: root.route
        readonly property string book: route && route.params ? route.params.book || "personal" : "personal"
        readonly property string contactId: route && route.params ? decodeURIComponent(route.params.id || "") : ""
        title: Texts.t(editor.isNew ? "app.contacts.new_title" : "app.contacts.edit_title")

        // The contact as stored (its id once read; "" for a new one).
        readonly property string storedId: editor.isNew ? "" : page.contactId
        ColleagueActions { id: dialling }
        ContactQuickActions {
            id: starring
            onStarResult: (textKey, name, failed) => root.toast(Texts.t(textKey, { name: name.trim() }))
        }
        ContactEditorState {
            id: editor
            onDone: (noticeKey) => {
                root.toast(Texts.t(noticeKey))
                page.back()
            }
        }
        Component.onCompleted: {
            starring.start()
            editor.open(page.book, page.contactId)
            // A new contact may come with values to start from (a colleague added to the contacts).
            const q = page.route && page.route.query ? page.route.query : {}
            if (page.contactId === "") {
                if (q.first) editor.setField("firstName", q.first)
                if (q.last) editor.setField("lastName", q.last)
                if (q.phone) editor.setField("phone", q.phone)
            }
        }

        TarnLabel {
            objectName: "contact-book"
            width: parent.width
            color: TarnTokens.textSecondary
            text: Texts.t("app.contacts.book." + editor.book)
        }
        // A stored contact is called, video-called and starred from here.
        Flow {
            width: parent.width
            visible: !editor.isNew
            spacing: 8
            TarnButton {
                objectName: "contact-primary-call"
                visible: editor.primaryNumber !== ""
                icon: TarnIcons.phone
                label: Texts.t("app.nav.call")
                onClicked: dialling.call(editor.primaryNumber, false)
            }
            TarnButton {
                objectName: "contact-video"
                visible: editor.primaryNumber !== ""
                variant: "secondary"
                label: Texts.t("app.call.video.start")
                onClicked: dialling.call(editor.primaryNumber, true)
            }
            TarnButton {
                objectName: "contact-fav"
                readonly property bool starred: starring.revision >= 0 && starring.isStarred(page.storedId)
                variant: "secondary"
                icon: TarnIcons.star
                label: Texts.t(starred ? "app.nav.unfavourite" : "app.nav.favourite")
                onClicked: starring.toggleStar(page.storedId, editor.firstName + " " + editor.lastName)
            }
        }
        TarnLabel {
            objectName: "contact-problem"
            width: parent.width
            visible: editor.problemKey !== ""
            wrapMode: Text.Wrap
            color: TarnTokens.danger
            text: Texts.t(editor.problemKey)
        }
        TarnFormSection {
            width: parent.width
            title: Texts.t("app.forms.contact.name")
            TarnTextField {
                objectName: "contact-first"; inputKey: "contact-first-input"
                width: parent ? parent.width : 0
                label: Texts.t("app.contacts.field.first_name")
                enabled: !editor.saving
                text: editor.firstName
                error: Texts.t(editor.nameError)
                onEdited: (v) => editor.setField("firstName", v)
            }
            TarnTextField {
                objectName: "contact-last"; inputKey: "contact-last-input"
                width: parent ? parent.width : 0
                label: Texts.t("app.contacts.field.last_name")
                enabled: !editor.saving
                text: editor.lastName
                onEdited: (v) => editor.setField("lastName", v)
            }
        }
        TarnFormSection {
            width: parent.width
            title: Texts.t("app.forms.contact.numbers")
            footer: Texts.t("app.forms.contact.numbers_hint")
            TarnTextField {
                objectName: "contact-phone"; inputKey: "contact-phone-input"
                width: parent ? parent.width : 0
                label: Texts.t("app.contacts.field.phone")
                enabled: !editor.saving
                text: editor.phone
                error: Texts.t(editor.phoneError)
                onEdited: (v) => editor.setField("phone", v)
            }
            TarnTextField {
                objectName: "contact-mobile"; inputKey: "contact-mobile-input"
                width: parent ? parent.width : 0
                label: Texts.t("app.contacts.field.mobile")
                enabled: !editor.saving
                text: editor.mobile
                error: Texts.t(editor.mobileError)
                onEdited: (v) => editor.setField("mobile", v)
            }
        }
        TarnFormSection {
            width: parent.width
            title: Texts.t("app.forms.contact.more")
            TarnTextField {
                objectName: "contact-company"; inputKey: "contact-company-input"
                width: parent ? parent.width : 0
                label: Texts.t("app.contacts.field.company")
                enabled: !editor.saving
                text: editor.company
                onEdited: (v) => editor.setField("company", v)
            }
            TarnTextField {
                objectName: "contact-email"; inputKey: "contact-email-input"
                width: parent ? parent.width : 0
                label: Texts.t("app.contacts.field.email")
                enabled: !editor.saving
                text: editor.email
                onEdited: (v) => editor.setField("email", v)
            }
            TarnTextField {
                objectName: "contact-notes"; inputKey: "contact-notes-input"
                width: parent ? parent.width : 0
                label: Texts.t("app.contacts.field.notes")
                maxLines: 3
                enabled: !editor.saving
                text: editor.notes
                onEdited: (v) => editor.setField("notes", v)
            }
        }
        PersonActivitySections {
            width: parent.width
            visible: !editor.isNew
            numbers: editor.storedNumbers
        }
        TarnButton {
            objectName: "contact-delete"
            width: parent.width
            expand: true
            visible: !editor.isNew
            variant: "secondary"
            label: Texts.t("app.contacts.delete")
            enabled: !editor.saving && !editor.loading
            onClicked: editor.remove()
        }
    }
    TarnMoreButton {
        objectName: "contact-more"
        anchors { right: parent.right; rightMargin: 8; top: parent.top; topMargin: 8 }
        visible: editor.primaryNumber !== ""
        tooltip: Texts.t("app.ux.more_actions")
        title: editor.firstName + (editor.lastName !== "" ? " " + editor.lastName : "")
        actions: [{
            label: Texts.t("app.blocklist.block_number"), destructive: true, key: "contact-block",
            run: function () { if (blocking.begin(editor.primaryNumber)) blockSheet.open() }
        }]
    }
    ContactBlockState { id: blocking }
    CallBlockSheet {
        id: blockSheet
        form: blocking.form
        onBlocked: root.toast(Texts.t("app.blocklist.added"))
    }
    // Reported as a bottom bar, so that a toast stands above the save button, not over it.
    BottomBarReporter {
        id: bar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 80
        Rectangle { anchors.fill: parent; color: TarnTokens.background }
        Rectangle { width: parent.width; height: 1; color: TarnTokens.border }
        TarnButton {
            objectName: "contact-save-button"
            anchors.centerIn: parent
            width: Math.min(640, parent.width - 32)
            expand: true
            visible: !editor.saving
            label: Texts.t("app.contacts.save")
            enabled: !editor.loading
            onClicked: editor.save()
        }
        TarnSpinner { anchors.centerIn: parent; visible: editor.saving; size: 20 }
    }
}
