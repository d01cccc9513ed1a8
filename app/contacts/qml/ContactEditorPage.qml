pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contacts
import Tarn.Design
import Tarn.Platform

// Routes "/contacts/:book/new" and "/contacts/:book/:id/edit": the contact form. A contact is
// saved in the book it belongs to; errors show after the first save attempt.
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

        ContactEditorState {
            id: editor
            onDone: (noticeKey) => {
                root.toast(Texts.t(noticeKey))
                page.back()
            }
        }
        Component.onCompleted: {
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
