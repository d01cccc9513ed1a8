import QtQuick
import Tarn.Design

// How people join a group: only when invited, by asking, or anyone in the company.
ChoicePicker {
    title: Texts.t("app.chat_x.visibility")
    keyPrefix: "chat-join-"
    options: [
        { value: "invited", title: Texts.t("app.chat_x.visibility_private"), hint: Texts.t("app.chat_x.visibility_private_hint"), icon: TarnIcons.person },
        { value: "ask", title: Texts.t("app.chat_x.join_requests"), hint: Texts.t("app.chat_groups.join_ask_hint"), icon: TarnIcons.inbox },
        { value: "company", title: Texts.t("app.chat_x.visibility_public"), hint: Texts.t("app.chat_x.visibility_public_hint"), icon: TarnIcons.people }
    ]
}
