pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The add-user form: name and e-mail; as the caller's scopes allow, the extension (a free number
// suggested), the role and the department; the invitation mail. Saving checks the fields first;
// a failed creation keeps the form with its error, a success closes it with one toast that names
// any later step that failed.
Item {
    id: form
    objectName: "admin-add-user"
    property bool showBack: false
    property string suggestedExtension: ""
    signal closed()
    signal added(string userId)
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, form.rev, args === undefined ? {} : args) }
    property string first: ""
    property string last: ""
    property string email: ""
    property string extension: ""
    property bool sendMail: true
    Keys.onEscapePressed: form.closed()

    AdminAddUserState {
        id: st
        objectName: "admin-add-user-state"
        onSaved: (userId, messages) => {
            const parts = messages.map(m => form.t(m.key, m.reasonKey !== undefined ? {reason: form.t(m.reasonKey)} : (m.args || {})))
            TarnItems.showToast(form, parts.join(" "), {})
            form.added(userId)
        }
    }
    Component.onCompleted: st.start()
    // A fresh form each time it opens.
    function reset() {
        form.first = ""; form.last = ""; form.email = ""; form.extension = ""; form.sendMail = true
        rolePicker.currentIndex = 0
        departmentPicker.chosen = -1
        st.clearErrors()
        firstField.input.forceActiveFocus()
    }
    function roleChoices() {
        const out = [form.t("app.admin.add_role_default")]
        for (let i = 0; i < st.roleNames.length; ++i) out.push(st.roleNames[i])
        return out
    }
    function save() {
        st.save(form.first, form.last, form.email, form.extension, rolePicker.currentIndex,
                departmentPicker.chosen, form.sendMail)
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        Column {
            id: column
            width: Math.min(640, form.width - 32)
            x: (form.width - width) / 2
            y: 12
            spacing: 12
            TarnButton {
                objectName: "admin-add-back"
                visible: form.showBack
                variant: "ghost"
                icon: TarnIcons.chevronLeft
                label: form.t("app.me.back_to_me")
                Accessible.name: label
                onClicked: form.closed()
            }
            TarnLabel { text: form.t("app.admin.user_add"); font.pixelSize: 20 }
            TarnSectionHeading { width: parent.width; text: form.t("app.forms.admin.person") }
            TarnTextField {
                id: firstField
                objectName: "admin-add-first"
                inputKey: "admin-add-first-input"
                width: parent.width
                label: form.t("app.admin.add_first_name")
                text: form.first
                onEdited: (v) => form.first = v
                onSubmitted: lastField.input.forceActiveFocus()
            }
            TarnTextField {
                id: lastField
                objectName: "admin-add-last"
                inputKey: "admin-add-last-input"
                width: parent.width
                label: form.t("app.admin.add_last_name")
                text: form.last
                onEdited: (v) => form.last = v
                onSubmitted: mailField.input.forceActiveFocus()
            }
            TarnTextField {
                id: mailField
                objectName: "admin-add-email"
                inputKey: "admin-add-email-input"
                width: parent.width
                label: form.t("app.admin.add_email")
                text: form.email
                error: st.emailError !== "" ? form.t(st.emailError) : ""
                onEdited: (v) => form.email = v
                onSubmitted: st.showExtension ? extensionField.input.forceActiveFocus() : form.save()
            }
            TarnSectionHeading {
                visible: st.showExtension || st.showRole || st.showDepartment
                width: parent.width
                text: form.t("app.forms.admin.account")
            }
            TarnTextField {
                id: extensionField
                objectName: "admin-add-extension"
                inputKey: "admin-add-extension-input"
                visible: st.showExtension
                width: parent.width
                label: form.t("app.admin.add_extension")
                help: form.t("app.admin.add_extension_hint")
                hint: form.suggestedExtension
                tabularFigures: true
                text: form.extension
                error: st.extensionError !== "" ? form.t(st.extensionError) : ""
                onEdited: (v) => form.extension = v
                onSubmitted: form.save()
            }
            TarnButton {
                objectName: "admin-add-extension-suggested"
                visible: st.showExtension && form.extension === "" && form.suggestedExtension !== ""
                variant: "ghost"
                size: "small"
                label: form.t("app.admin.add_extension_use", {number: form.suggestedExtension})
                Accessible.name: label
                onClicked: form.extension = form.suggestedExtension
            }
            TarnLabel {
                objectName: "admin-add-roles-failed"
                visible: st.showRole && st.rolesPhase === "failed"
                text: form.t("app.admin.add_roles_failed")
                color: TarnTokens.dangerText
            }
            TarnLabel {
                visible: rolePicker.visible
                text: form.t("app.admin.add_role")
            }
            TarnComboBox {
                id: rolePicker
                objectName: "admin-add-role"
                visible: st.showRole && st.rolesPhase === "list"
                width: parent.width
                model: form.roleChoices()
                Accessible.name: form.t("app.admin.add_role")
                Accessible.description: form.t("app.admin.add_role_hint")
            }
            TarnLabel {
                visible: departmentPicker.visible
                text: form.t("app.admin.add_department")
            }
            TarnComboBox {
                id: departmentPicker
                objectName: "admin-add-department"
                property int chosen: -1
                visible: st.showDepartment
                width: parent.width
                model: st.departmentNames
                currentIndex: chosen < 0 ? 0 : chosen
                Accessible.name: form.t("app.admin.add_department")
                onActivated: (index) => chosen = index
            }
            TarnSectionHeading { width: parent.width; text: form.t("app.forms.admin.welcome") }
            TarnSwitchRow {
                objectName: "admin-add-mail"
                width: parent.width
                title: form.t("app.admin.add_send_mail")
                subtitle: form.t("app.admin.add_send_mail_hint")
                value: form.sendMail
                Accessible.name: title
                onChanged: (v) => form.sendMail = v
            }
            TarnNotice {
                objectName: "admin-add-error"
                visible: st.formError !== ""
                width: parent.width
                tone: "danger"
                message: form.t(st.formError)
            }
            TarnButton {
                objectName: "admin-add-save"
                width: parent.width
                expand: true
                label: form.t("app.admin.add_save")
                loading: st.saving
                Accessible.name: label
                onClicked: form.save()
            }
        }
    }
}
