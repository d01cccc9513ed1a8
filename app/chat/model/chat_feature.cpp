// The messages tab of the home shell (the messages hub) and its "new message" action.
#include "app/registry/feature_registry.h"

TARN_FEATURE(chat) {
  r.addTab({QStringLiteral("messages"),
            QStringLiteral("app.shell.tab.messages"),
            QStringLiteral("message"),
            20,
            QStringLiteral("qrc:/Tarn/Chat/MessagesHubSection.qml"),
            {}});
  r.addAction({QStringLiteral("newMessage"), QStringLiteral("messages"), QStringLiteral("app.chat.new_message"),
               QStringLiteral("Ctrl+N")});
  // The room's line about this device's end-to-end trouble.
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{
        {QStringLiteral("app.chat.new_message"), QStringLiteral("New message")},
        {QStringLiteral("app.chat_e2e.save_failed"),
         QStringLiteral("This device could not save its encryption keys. Encrypted messages cannot be sent "
                        "until they are saved; the app keeps trying.")},
        {QStringLiteral("app.chat_e2e.refused"),
         QStringLiteral("An invitation to this room's encryption was refused: it did not come from a device "
                        "of the room's members.")},
        {QStringLiteral("app.chat_e2e.retry"), QStringLiteral("Try again")},
        {QStringLiteral("app.chat_e2e.dismiss"), QStringLiteral("Dismiss")},
        // The encryption section of a room's details.
        {QStringLiteral("app.chat_e2e.section"), QStringLiteral("Encryption")},
        {QStringLiteral("app.chat_e2e.off"), QStringLiteral("Messages in this room are not end-to-end encrypted.")},
        {QStringLiteral("app.chat_e2e.on"), QStringLiteral("Messages in this room are end-to-end encrypted.")},
        {QStringLiteral("app.chat_e2e.on_no_keys"),
         QStringLiteral("Messages in this room are end-to-end encrypted. This device has not received the "
                        "room's keys yet.")},
        {QStringLiteral("app.chat_e2e.on_verified"),
         QStringLiteral("Messages in this room are end-to-end encrypted, and the other devices' keys are "
                        "verified.")},
        {QStringLiteral("app.chat_e2e.turn_on"), QStringLiteral("Turn on encryption")},
        {QStringLiteral("app.chat_e2e.cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("app.chat_x.e2e_enable_title"), QStringLiteral("Turn on end-to-end encryption?")},
        {QStringLiteral("app.chat_x.e2e_enable_body"),
         QStringLiteral("Only the devices of the room's members will be able to read new messages. Files, "
                        "voice messages and places cannot be sent in an encrypted room.")},
        {QStringLiteral("app.chat_x.e2e_enable_confirm"), QStringLiteral("Turn on")},
        {QStringLiteral("app.chat_x.e2e_enabling"), QStringLiteral("Turning on encryption…")},
        {QStringLiteral("app.chat_e2e.verify"), QStringLiteral("Verify safety number")},
        {QStringLiteral("app.chat_e2e.close"), QStringLiteral("Close")},
        {QStringLiteral("app.chat_x.e2e_safety_title"), QStringLiteral("Safety number")},
        {QStringLiteral("app.chat_x.e2e_safety_hint"),
         QStringLiteral("Compare these numbers with {name}, in person or on a call. If they are the same, your "
                        "messages reach {name}'s device and no one else's.")},
        {QStringLiteral("app.chat_x.e2e_safety_unavailable"),
         QStringLiteral("There is no safety number yet: no other member's device has keys for this room.")},
        {QStringLiteral("app.chat_x.e2e_safety_match"), QStringLiteral("They match")},
        {QStringLiteral("app.chat_x.e2e_safety_scan"), QStringLiteral("Scan their code")},
        {QStringLiteral("app.chat_x.e2e_safety_scan_title"), QStringLiteral("Scan {name}'s code")},
        {QStringLiteral("app.chat_x.e2e_safety_scan_close"), QStringLiteral("Close the camera")},
        {QStringLiteral("app.chat_x.e2e_safety_mismatch"), QStringLiteral("They don't match")},
        {QStringLiteral("app.chat_x.e2e_safety_verified"), QStringLiteral("Verified")},
        {QStringLiteral("app.chat_x.e2e_safety_warning"),
         QStringLiteral("The numbers differ. Someone may be reading along; check with {name} before you share "
                        "anything private.")},
        {QStringLiteral("app.chat_x.err_e2e_key_package_missing"),
         QStringLiteral("No other device in this room can receive encrypted messages yet.")}};
  });
}
