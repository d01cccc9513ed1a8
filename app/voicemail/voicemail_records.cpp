/*
 * Turns the voicemail service's JSON into records and back. Reading goes through Fields, which is
 * given the record's name, and the opt readers are used for values that may be absent. Writing
 * keeps each key and puts null where there is no value. Some optional texts are held as empty
 * strings in memory, and textOrNull() makes them null again on the way out.
 */
#include "app/voicemail/public/voicemail.h"
#include "app/voicemail/record_fields.h"

#include <QtCore/QJsonArray>

#include <algorithm>
#include <limits>

namespace tarn::voicemail {

namespace {

// A default QJsonValue is null, which keeps the key in the object; an undefined value would remove
// it.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue orNull(const std::optional<qint64>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue orNull(const std::optional<int>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue orNull(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
// Times go out in UTC with milliseconds, whatever zone they carry: 10:00:00.250 at UTC+2 ends in
// 08:00:00.250Z.
QJsonValue orNull(const std::optional<QDateTime>& v) {
  return v ? QJsonValue(v->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}
QJsonValue timeOf(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }
// The counterpart of value_or(QString()) in the readers: null is read as an empty text and written
// as null again.
QJsonValue textOrNull(const QString& v) { return v.isEmpty() ? QJsonValue() : QJsonValue(v); }
// Brings a count into the range of int: -3 becomes 0 and 5000000000 becomes 2147483647. An absent
// count stays absent, which the screen treats differently from 0: countMoved() leaves it alone.
std::optional<int> count(const std::optional<qint64>& v) {
  return v ? std::optional<int>(int(std::clamp<qint64>(*v, 0, std::numeric_limits<int>::max()))) : std::nullopt;
}

}  // namespace

VoicemailMessage VoicemailMessage::fromJson(const QJsonObject& o) {
  const Fields f(o, "VoicemailMessage");
  VoicemailMessage m;
  m.id = f.text("id");
  m.callId = f.optText("call_id");
  // An empty id counts as no call, so code that tests callId for a value needs no second test for
  // empty text. toJson() then writes null.
  if (m.callId && m.callId->isEmpty()) m.callId.reset();
  m.callerExtensionId = f.optText("caller_extension_id");
  // Name and number are plain strings, empty when absent; messageTitle() relies on that to fall
  // through from name to number.
  m.callerName = f.optText("caller_name").value_or(QString());
  m.callerNumber = f.optText("caller_number").value_or(QString());
  m.claimedAt = f.optTime("claimed_at");
  m.claimedByUserId = f.optText("claimed_by_user_id");
  m.durationMs = f.integer("duration_ms");
  m.emailErrorCode = f.optText("email_error_code");
  m.emailState = f.text("email_state");
  m.folder = f.text("folder");
  m.listenedAt = f.optTime("listened_at");
  m.mailboxId = f.text("mailbox_id");
  m.receivedAt = f.time("received_at");
  m.sizeBytes = f.integer("size_bytes");
  m.transcript = f.optText("transcript");
  m.transcriptStatus = f.optText("transcript_status");
  m.urgent = f.boolean("urgent");
  m.version = f.integer("version");
  return m;
}

// An absent optional value is written as null, not left out, so the object has the same keys for
// each message.
QJsonObject VoicemailMessage::toJson() const {
  return {{QStringLiteral("call_id"), orNull(callId)},
          {QStringLiteral("caller_extension_id"), orNull(callerExtensionId)},
          {QStringLiteral("caller_name"), textOrNull(callerName)},
          {QStringLiteral("caller_number"), textOrNull(callerNumber)},
          {QStringLiteral("claimed_at"), orNull(claimedAt)},
          {QStringLiteral("claimed_by_user_id"), orNull(claimedByUserId)},
          {QStringLiteral("duration_ms"), durationMs},
          {QStringLiteral("email_error_code"), orNull(emailErrorCode)},
          {QStringLiteral("email_state"), emailState},
          {QStringLiteral("folder"), folder},
          {QStringLiteral("id"), id},
          {QStringLiteral("listened_at"), orNull(listenedAt)},
          {QStringLiteral("mailbox_id"), mailboxId},
          {QStringLiteral("received_at"), timeOf(receivedAt)},
          {QStringLiteral("size_bytes"), sizeBytes},
          {QStringLiteral("transcript"), orNull(transcript)},
          {QStringLiteral("transcript_status"), orNull(transcriptStatus)},
          {QStringLiteral("urgent"), urgent},
          {QStringLiteral("version"), version}};
}

// Returns a changed copy, and this message stays as it is. User and time go together: a claim sets
// both, and no user clears both. A time already there is kept, so if the claim passes from one
// member to another the first time stays; `now` is used just for a message with no claim time. The
// version is not touched.
VoicemailMessage VoicemailMessage::withClaim(const std::optional<QString>& userId, const QDateTime& now) const {
  VoicemailMessage m = *this;
  m.claimedByUserId = userId;
  m.claimedAt = userId ? std::optional<QDateTime>(claimedAt.value_or(now.toUTC())) : std::nullopt;
  return m;
}

VoicemailBox VoicemailBox::fromJson(const QJsonObject& o) {
  const Fields f(o, "VoicemailBox");
  VoicemailBox b;
  b.id = f.text("id");
  b.createdAt = f.time("created_at");
  b.emailMode = f.text("email_mode");
  b.enabled = f.boolean("enabled");
  b.extensionId = f.text("extension_id");
  b.extensionNumber = f.text("extension_number");
  b.locked = f.boolean("locked");
  b.maxMessages = f.integer("max_messages");
  b.myRole = f.optText("my_role");
  // Both counts stay empty if the service sends none; newCount() shows an empty one as 0.
  b.newMessages = count(f.optInteger("new_messages"));
  b.notifyEmail = f.optText("notify_email");
  b.oldMessages = count(f.optInteger("old_messages"));
  // A mailbox without an owner gets an empty id. The user's own id can be empty too, so code that
  // compares the two must first rule out an empty owner, as rights() and settingsLocation() do.
  b.ownerUserId = f.optText("owner_user_id").value_or(QString());
  b.pinMustChange = f.boolean("pin_must_change");
  b.pinSet = f.boolean("pin_set");
  b.retentionDays = f.integer("retention_days");
  b.shared = f.boolean("shared");
  b.updatedAt = f.time("updated_at");
  b.version = f.integer("version");
  return b;
}

QJsonObject VoicemailBox::toJson() const {
  return {{QStringLiteral("created_at"), timeOf(createdAt)},
          {QStringLiteral("email_mode"), emailMode},
          {QStringLiteral("enabled"), enabled},
          {QStringLiteral("extension_id"), extensionId},
          {QStringLiteral("extension_number"), extensionNumber},
          {QStringLiteral("id"), id},
          {QStringLiteral("locked"), locked},
          {QStringLiteral("max_messages"), maxMessages},
          {QStringLiteral("my_role"), orNull(myRole)},
          {QStringLiteral("new_messages"), orNull(newMessages)},
          {QStringLiteral("notify_email"), orNull(notifyEmail)},
          {QStringLiteral("old_messages"), orNull(oldMessages)},
          {QStringLiteral("owner_user_id"), textOrNull(ownerUserId)},
          {QStringLiteral("pin_must_change"), pinMustChange},
          {QStringLiteral("pin_set"), pinSet},
          {QStringLiteral("retention_days"), retentionDays},
          {QStringLiteral("shared"), shared},
          {QStringLiteral("updated_at"), timeOf(updatedAt)},
          {QStringLiteral("version"), version}};
}

// Filled by position, so the order must follow the fields of the struct. Name, email, role and
// user id are all texts, and two of them swapped would still compile.
MailboxMember MailboxMember::fromJson(const QJsonObject& o) {
  const Fields f(o, "MailboxMember");
  return {f.time("added_at"),  f.text("display_name"), f.text("email"),
          f.boolean("notify"), f.text("role"),         f.text("user_id")};
}

QJsonObject MailboxMember::toJson() const {
  return {{QStringLiteral("added_at"), timeOf(addedAt)},
          {QStringLiteral("display_name"), displayName},
          {QStringLiteral("email"), email},
          {QStringLiteral("notify"), notify},
          {QStringLiteral("role"), role},
          {QStringLiteral("user_id"), userId}};
}

// Also filled by position: length and size are both integers, and the compiler would not notice
// them swapped.
Greeting Greeting::fromJson(const QJsonObject& o) {
  const Fields f(o, "Greeting");
  return {f.integer("duration_ms"), f.text("kind"), f.integer("size_bytes"), f.time("updated_at")};
}

QJsonObject Greeting::toJson() const {
  return {{QStringLiteral("duration_ms"), durationMs},
          {QStringLiteral("kind"), kind},
          {QStringLiteral("size_bytes"), sizeBytes},
          {QStringLiteral("updated_at"), timeOf(updatedAt)}};
}

// Carries the PINs in clear text, so this object belongs in the request and not in a log;
// toString() is the form without them.
QJsonObject PinChangeRequest::toJson() const {
  return {{QStringLiteral("current_pin"), orNull(currentPin)}, {QStringLiteral("new_pin"), newPin}};
}

// Hides both PINs and shows just whether a current one was given: "<redacted>" if so, "null" if
// not.
QString PinChangeRequest::toString() const {
  return QStringLiteral("PinChangeRequest(current_pin: %1, new_pin: <redacted>)")
      .arg(currentPin ? QStringLiteral("<redacted>") : QStringLiteral("null"));
}

// A setting without a value goes out as an explicit null and its key is not left out. emailMode is
// passed on as it is, without orNull().
QJsonObject MailboxPatch::toJson() const {
  return {{QStringLiteral("email_mode"), emailMode},
          {QStringLiteral("enabled"), orNull(enabled)},
          {QStringLiteral("max_messages"), orNull(maxMessages)},
          {QStringLiteral("notify_email"), orNull(notifyEmail)},
          {QStringLiteral("retention_days"), orNull(retentionDays)}};
}

// Sends two real values, the extension and enabled = true; the other settings go as null.
QJsonObject MailboxCreateRequest::toJson() const {
  return {{QStringLiteral("email_mode"), QJsonValue()},   {QStringLiteral("enabled"), true},
          {QStringLiteral("extension_id"), extensionId},  {QStringLiteral("max_messages"), QJsonValue()},
          {QStringLiteral("notify_email"), QJsonValue()}, {QStringLiteral("retention_days"), QJsonValue()},
          {QStringLiteral("shared"), QJsonValue()}};
}

// Unlike the other readers here, this one has nested lists, which it checks by hand before it
// reads them.
TranscriptRecord TranscriptRecord::fromJson(const QJsonObject& o) {
  const Fields f(o, "TranscriptRecord");
  TranscriptRecord t;
  const QJsonValue items = o.value(QStringLiteral("action_items"));
  const QJsonValue segments = o.value(QStringLiteral("segments"));
  // Tested explicitly because toArray() turns a missing or wrong value into an empty list, and a
  // broken record would look like a transcript with nothing in it.
  if (!items.isArray()) throw core::DecodeError("TranscriptRecord: \"action_items\" is missing or not a list");
  if (!segments.isArray()) throw core::DecodeError("TranscriptRecord: \"segments\" is missing or not a list");
  for (const QJsonValue& v : items.toArray()) {
    // An entry that is not an object becomes an empty one here, so its fields are read as absent.
    const QJsonObject item = v.toObject();
    const Fields fi(item, "ActionItem");
    t.actionItems.append({fi.text("text"), fi.optText("owner")});
  }
  for (const QJsonValue& v : segments.toArray()) {
    const QJsonObject seg = v.toObject();
    const Fields fs(seg, "TranscriptSegment");
    // Filled by position, with the end before the start. Both are integers, so putting them in the
    // more usual order would compile and swap the times.
    t.segments.append(
        {fs.integer("channel"), fs.integer("end_ms"), fs.text("speaker"), fs.integer("start_ms"), fs.text("text")});
  }
  t.callId = f.optText("call_id");
  t.id = f.text("id");
  t.source = f.text("source");
  t.status = f.text("status");
  t.summary = f.optText("summary");
  t.summaryStatus = f.text("summary_status");
  t.text = f.text("text");
  t.updatedAt = f.time("updated_at");
  return t;
}

}  // namespace tarn::voicemail
