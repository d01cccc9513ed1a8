import QtQuick
import Tarn.Design

// Who may post in a group: everyone (a discussion) or the admins (announcements).
ChoicePicker {
    title: Texts.t("app.chat_rich.type")
    keyPrefix: "chat-post-"
    options: [
        { value: "everyone", title: Texts.t("app.chat_rich.type_discussion"), hint: Texts.t("app.chat_rich.type_discussion_hint"), icon: TarnIcons.message },
        { value: "admins", title: Texts.t("app.chat_rich.type_announcement"), hint: Texts.t("app.chat_rich.type_announcement_hint"), icon: TarnIcons.bell }
    ]
}
