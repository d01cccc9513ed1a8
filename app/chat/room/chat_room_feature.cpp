// The room screen's route and the texts of its screen.
#include "app/shell/registry/feature_registry.h"

// Registers the room screen with the app: one route that leads to its QML page, and the English
// table of the texts it shows. Other code names a text by its key alone, as ChatRoomScreen does
// when it passes app.chat.load_failed to the timeline or returns app.chat.err.forbidden from
// createPoll. A key renamed here has to be renamed at those places too, and the build does not
// notice a mismatch because the keys are plain strings.
TARN_FEATURE(chat_room) {
  // The page is named by its path in the Qt resource system, as a string. A QML file that is moved
  // or renamed has to be changed here as well, because the compiler does not check the path.
  r.addRoute({QStringLiteral("/chat/:id"), QStringLiteral("qrc:/Tarn/ChatRoomScreen.qml"), false});
  // The words in braces, {name} in app.chat.replying_to and {count} in app.chat.replies, are
  // placeholders, so a reworded line has to keep them spelled the same. The app.chat_collab keys
  // used by the attach entries and the poll checks are not part of this table.
  r.addTexts(QStringLiteral("en"),
             {
                 {QStringLiteral("app.chat.title"), QStringLiteral("Chat")},
                 {QStringLiteral("app.chat.today"), QStringLiteral("Today")},
                 {QStringLiteral("app.chat.yesterday"), QStringLiteral("Yesterday")},
                 {QStringLiteral("app.chat.encrypted"), QStringLiteral("Encrypted message")},
                 {QStringLiteral("app.chat.deleted"), QStringLiteral("This message was deleted")},
                 {QStringLiteral("app.chat.quote_unloaded"), QStringLiteral("Earlier message")},
                 {QStringLiteral("app.chat.unread"), QStringLiteral("Unread messages")},
                 {QStringLiteral("app.chat.edited"), QStringLiteral("edited")},
                 {QStringLiteral("app.chat.composer_hint"), QStringLiteral("Write a message")},
                 {QStringLiteral("app.chat.send"), QStringLiteral("Send")},
                 {QStringLiteral("app.chat.save"), QStringLiteral("Save")},
                 {QStringLiteral("app.chat.cancel"), QStringLiteral("Cancel")},
                 {QStringLiteral("app.chat.replying_to"), QStringLiteral("Replying to {name}")},
                 {QStringLiteral("app.chat.editing"), QStringLiteral("Editing message")},
                 {QStringLiteral("app.chat.load_failed"), QStringLiteral("The conversation could not be loaded.")},
                 {QStringLiteral("app.chat.load_older"), QStringLiteral("Load earlier messages")},
                 {QStringLiteral("app.chat.err.generic"), QStringLiteral("The message could not be sent.")},
                 {QStringLiteral("app.chat.err.busy"), QStringLiteral("The server is busy. Try again shortly.")},
                 {QStringLiteral("app.chat.err.forbidden"), QStringLiteral("You cannot do that in this room.")},
                 {QStringLiteral("app.chat.failed"), QStringLiteral("Not sent")},
                 {QStringLiteral("app.chat.action.reply"), QStringLiteral("Reply")},
                 {QStringLiteral("app.chat.action.react"), QStringLiteral("React")},
                 {QStringLiteral("app.chat.action.thread"), QStringLiteral("Reply in thread")},
                 {QStringLiteral("app.chat.action.copy"), QStringLiteral("Copy")},
                 {QStringLiteral("app.chat.action.edit"), QStringLiteral("Edit")},
                 {QStringLiteral("app.chat.action.delete"), QStringLiteral("Delete")},
                 {QStringLiteral("app.chat.action.retry"), QStringLiteral("Send again")},
                 {QStringLiteral("app.chat.action.remove"), QStringLiteral("Remove")},
                 {QStringLiteral("app.chat.thread"), QStringLiteral("Thread")},
                 {QStringLiteral("app.chat.replies"), QStringLiteral("{count} replies")},
                 {QStringLiteral("app.chat.read_only"), QStringLiteral("Only some members can post here.")},
                 {QStringLiteral("app.chat.archived_hint"), QStringLiteral("This room is archived.")},
                 {QStringLiteral("app.msg3a.jump_missing"), QStringLiteral("That message is no longer in the room.")},
                 {QStringLiteral("app.chat.messages"), QStringLiteral("Messages")},
             });
}
