// The SMS thread route, SMS threads in the messages hub, and the texts of the SMS screens.
#include "app/inbox/sms/sms_hub_source.h"
#include "app/registry/feature_registry.h"
#include "app/registry/root_overlays.h"
#include "app/registry/session_part.h"

// The registrations tie names to what they open or supply, and those names are plain strings
// matched at run time: a renamed path, sheet or text key still compiles, so its users have to be
// changed along with it.
TARN_FEATURE(sms) {
  using namespace tarn;
  // The :id part is the conversation id, the value that SmsConversationScreenState::start() takes,
  // and rows in the messages hub open this path. A thread with id 42 is at "/sms/42".
  r.addRoute({QStringLiteral("/sms/:id"), QStringLiteral("qrc:/Tarn/Inbox/SmsConversationScreen.qml"), false});
  // The sheet is asked for by this name and has no path of its own; the overlay below is a
  // separate QML file for requests from outside the app.
  r.addSheet(QStringLiteral("new-sms"), QStringLiteral("qrc:/Tarn/Inbox/NewSmsSheet.qml"));
  // A text asked from outside the app (an sms: link) opens its sheet over whatever page shows.
  shell::addRootOverlay(QStringLiteral("qrc:/Tarn/Inbox/NewSmsRequestOverlay.qml"));
  // Puts the SMS list into the hub. The lambda builds the overrides when it is called, not during
  // registration, and ignores the run's services because the overrides read what they need through
  // their own Ref. Without this part the three hub providers named in smsHubOverrides() would keep
  // their own values.
  r.run().addSessionPart(
      {QStringLiteral("sms.hub-source"), 50, [](const shell::RunServices&) { return inbox::smsHubOverrides(); }, {}});
  r.texts().add(QStringLiteral("en"), [] {
    // The type is spelled out because a lambda cannot deduce its return type from bare braces.
    // Words in braces inside a text are placeholders whose names callers rely on: {count} and
    // {max} match the fields of a part in composerInfo(), and {days} goes with linkDays(), which
    // is -1 when no value is known. The 5 MB in the too-large text is written by hand, so it has
    // to follow kSmsAttachmentMax (5 * 1024 * 1024 = 5242880) if that changes. Equal texts under
    // different keys, such as the three "Text message" entries, are changed one by one.
    return QHash<QString, QString>{
        {QStringLiteral("app.sms.err.forbidden"), QStringLiteral("You may not send text messages.")},
        {QStringLiteral("app.sms.err.number"), QStringLiteral("That phone number is not valid.")},
        {QStringLiteral("app.sms.err.from"), QStringLiteral("This line cannot send text messages.")},
        {QStringLiteral("app.sms.err.body"), QStringLiteral("The message text was refused.")},
        {QStringLiteral("app.sms.err.busy"), QStringLiteral("Too many messages. Try again in a moment.")},
        {QStringLiteral("app.sms.err.generic"), QStringLiteral("The message was not sent. Try again.")},
        {QStringLiteral("app.sms.counter"), QStringLiteral("{count} / {max}")},
        {QStringLiteral("app.convo.sms_segments"), QStringLiteral("{count} SMS")},
        {QStringLiteral("app.nav.text_message"), QStringLiteral("Text message")},
        {QStringLiteral("app.sms.new.title"), QStringLiteral("New text message")},
        {QStringLiteral("app.sms.new.from"), QStringLiteral("From")},
        {QStringLiteral("app.sms.new.from_text"), QStringLiteral("The company number the message comes from")},
        {QStringLiteral("app.sms.new.to"), QStringLiteral("To")},
        {QStringLiteral("app.sms.new.to_hint"), QStringLiteral("Phone number, e.g. +1 415 555 0123")},
        {QStringLiteral("app.sms.new.cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("app.sms.title"), QStringLiteral("Text message")},
        {QStringLiteral("app.sms.call"), QStringLiteral("Call {number}")},
        {QStringLiteral("app.sms.messages"), QStringLiteral("Messages")},
        {QStringLiteral("app.sms.load_failed"), QStringLiteral("The messages could not be loaded.")},
        {QStringLiteral("app.sms.thread.empty"), QStringLiteral("No messages yet")},
        {QStringLiteral("app.sms.thread.older"), QStringLiteral("Older messages")},
        {QStringLiteral("app.sms.you_wrote"), QStringLiteral("You wrote")},
        {QStringLiteral("app.sms.they_wrote"), QStringLiteral("They wrote")},
        {QStringLiteral("app.sms.media_only"), QStringLiteral("{count} attachment(s)")},
        {QStringLiteral("app.sms.status.not_delivered"), QStringLiteral("Not delivered")},
        {QStringLiteral("app.sms.status.details_title"), QStringLiteral("Message not delivered")},
        {QStringLiteral("app.sms.status.details_code"), QStringLiteral("Error code: {code}")},
        {QStringLiteral("app.sms.status.details_none"), QStringLiteral("No error code was given.")},
        {QStringLiteral("app.sms.status.retry"), QStringLiteral("Send again")},
        {QStringLiteral("app.sms.delivery.pending"), QStringLiteral("Sending")},
        {QStringLiteral("app.sms.delivery.sent"), QStringLiteral("Sent")},
        {QStringLiteral("app.sms.delivery.delivered"), QStringLiteral("Delivered")},
        {QStringLiteral("app.sms.delivery.read"), QStringLiteral("Read")},
        {QStringLiteral("app.sms.delivery.failed"), QStringLiteral("Not delivered")},
        {QStringLiteral("app.sms.media.file"), QStringLiteral("{type} · {size}")},
        {QStringLiteral("app.sms.media.image"), QStringLiteral("Picture")},
        {QStringLiteral("app.sms.media.close"), QStringLiteral("Close")},
        {QStringLiteral("app.sms.media.video_play"), QStringLiteral("Play the video")},
        {QStringLiteral("app.sms.media.video_progress"), QStringLiteral("Video position")},
        {QStringLiteral("app.sms.media.audio_play"), QStringLiteral("Play")},
        {QStringLiteral("app.sms.media.audio_pause"), QStringLiteral("Pause")},
        {QStringLiteral("app.sms.voice.record"), QStringLiteral("Record a voice note")},
        {QStringLiteral("app.sms.voice.send"), QStringLiteral("Send the voice note")},
        {QStringLiteral("app.sms.voice.cancel"), QStringLiteral("Discard the voice note")},
        {QStringLiteral("app.sms.voice.recording"), QStringLiteral("Recording {time}")},
        {QStringLiteral("app.sms.voice.failed"), QStringLiteral("The voice note could not be recorded.")},
        {QStringLiteral("app.sms.block"), QStringLiteral("Block {number}")},
        {QStringLiteral("app.sms.copied"), QStringLiteral("Message copied")},
        {QStringLiteral("app.sms.block_failed"), QStringLiteral("The number could not be blocked.")},
        {QStringLiteral("app.sms.body_hint"), QStringLiteral("Text message")},
        {QStringLiteral("app.sms.send"), QStringLiteral("Send")},
        {QStringLiteral("app.smslink.too_large"), QStringLiteral("The file is larger than 5 MB.")},
        {QStringLiteral("app.smslink.remove"), QStringLiteral("Remove the file")},
        {QStringLiteral("app.smslink.notice"),
         QStringLiteral("The file goes as a download link that works for {days} days.")},
    };
  });
}
