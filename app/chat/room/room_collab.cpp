/*
 * Holds the rules behind the send-later menu, the poll form and the selection bar as functions
 * without shared state: the current time, the user and the messages come in as arguments. The
 * selection bar ties several together, as selectionButtons() asks isSelectableMessage(),
 * copyTextOf() and editMessageAllowed() which buttons to offer or enable. Refusals come back as
 * text keys, with an empty key meaning there is nothing to report.
 */
#include "app/chat/room/room_collab.h"

#include "app/chat/service/message_actions.h"

#include <QtCore/QHash>

namespace tarn::chat {

// The local date is taken before the day is added, so 23:30 UTC on the 3rd, read in a zone two
// hours ahead, gives 09:00 on the 5th.
QDateTime tomorrowMorning(const QDateTime& now) { return QDateTime(now.toLocalTime().date().addDays(1), QTime(9, 0)); }

QDateTime nextMondayMorning(const QDateTime& now) {
  const QDate today = now.toLocalTime().date();
  // Qt counts Monday as 1 and Sunday as 7. Wednesday gives (8 - 3) % 7 = 5 days and Sunday 1;
  // Monday gives 0, which is raised to 7 so the result is never today.
  int days = (8 - today.dayOfWeek()) % 7;
  if (days == 0) days = 7;
  return QDateTime(today.addDays(days), QTime(9, 0));
}

QList<LaterPreset> sendLaterPresets(const QDateTime& now) {
  // On a Sunday the second and third presets name the same time, and both are still listed.
  return {{QStringLiteral("app.chat_collab.later_1h"), QStringLiteral("chat-later-later_1h"), now.addSecs(3600)},
          {QStringLiteral("app.chat_collab.later_tomorrow"), QStringLiteral("chat-later-later_tomorrow"),
           tomorrowMorning(now)},
          {QStringLiteral("app.chat_collab.later_monday"), QStringLiteral("chat-later-later_monday"),
           nextMondayMorning(now)}};
}

PollDraft pollDraftOf(const QString& question, const QStringList& options) {
  PollDraft d;
  d.question = question.trimmed();
  for (const QString& o : options)
    if (!o.trimmed().isEmpty()) d.options.append(o.trimmed());
  // The first problem found wins. Duplicates are looked for last, and removeDuplicates() also
  // changes the list: " A", "A" and "b" report a repeat and leave [A, b]. The comparison is
  // case-sensitive, so "A" and "a" count as two options.
  if (d.question.isEmpty())
    d.problemKey = QStringLiteral("app.chat_collab.poll_need_question");
  else if (d.options.size() < 2)
    d.problemKey = QStringLiteral("app.chat_collab.poll_need_options");
  else if (d.options.size() > kMaxPollOptions)
    d.problemKey = QStringLiteral("app.chat_collab.poll_too_many");
  else if (d.options.removeDuplicates() > 0)
    d.problemKey = QStringLiteral("app.chat_collab.poll_repeated");
  return d;
}

bool isSelectableMessage(const ChatMessage& m) {
  if (m.isDeleted() || m.poll || m.call || m.liveLocation) return false;
  // A message can be marked by its systemKind alone, so the kind is tested as well as the fields
  // above.
  const QString kind = m.systemKind.value_or(QString());
  return kind != u"live_location" && kind != u"poll" && kind != u"call";
}

SelectionStep toggledSelection(const QStringList& ids, const ChatMessage& message) {
  SelectionStep step{ids, {}};
  if (message.isDeleted()) return step;
  // Taking a message out comes before the other tests, so it works with a full selection and for a
  // message that could no longer be added.
  if (ids.contains(message.id)) {
    step.ids.removeAll(message.id);
    return step;
  }
  if (!isSelectableMessage(message)) {
    step.toastKey = QStringLiteral("app.chat_collab.cant_select");
    return step;
  }
  // With 19 picked one more is accepted; with 20 the ids come back unchanged with a toast.
  if (ids.size() >= kMaxSelected) {
    step.toastKey = QStringLiteral("app.chat_collab.select_max");
    return step;
  }
  step.ids.append(message.id);
  return step;
}

QString copyTextOf(const QList<ChatMessage>& messages,
                   const std::function<std::optional<QString>(const QString&)>& plaintext) {
  QStringList texts;
  for (const ChatMessage& m : messages) {
    if (m.isDeleted() || m.attachment || m.card || m.location || m.gif || m.liveLocation || m.systemKind) continue;
    // An encrypted message without a known plaintext, or with no lookup function given, yields
    // empty text and is left out rather than copied in its encrypted form.
    const QString text =
        m.encrypted.value_or(false) ? (plaintext ? plaintext(m.id).value_or(QString()) : QString()) : m.body;
    // Trimming serves this test alone; the copied text keeps its own spaces.
    if (text.trimmed().isEmpty()) continue;
    texts.append(text);
  }
  return texts.join(QStringLiteral("\n\n"));
}

bool editMessageAllowed(const ChatMessage& m, const QString& myUserId, const QDateTime& now) {
  if (m.isDeleted() || m.encrypted.value_or(false)) return false;
  if (m.bot || m.card || m.gif || m.location || m.liveLocation || m.poll) return false;
  if (m.body.trimmed().isEmpty() || m.senderUserId.value_or(QString()) != myUserId) return false;
  // Both sides are in microseconds. A message 899 seconds old may be edited, one exactly 900
  // seconds old may not.
  const qint64 ageMicros = now.toMSecsSinceEpoch() * 1000 - m.createdAt.micros();
  return ageMicros < qint64(900) * 1'000'000;
}

QList<SelectionButton> selectionButtons(const SelectionInputs& in) {
  const bool any = !in.selected.isEmpty();
  const std::optional<ChatMessage> single = in.selected.size() == 1 ? std::optional(in.selected.first()) : std::nullopt;
  bool selectable = false;
  // Delete needs every selected message to pass, while forward is enabled as soon as one is
  // selectable. Starting from any keeps delete away from an empty selection.
  bool deletable = any && !in.hold;
  for (const ChatMessage& m : in.selected) {
    selectable = selectable || isSelectableMessage(m);
    // The bar deletes only what the user may delete as its sender, never as a manager.
    deletable = deletable && canDeleteForEveryone(m, in.myUserId, false, in.now, in.deleteWindowHours);
  }
  // Forward and copy are present for each selection and merely disabled when they do not apply;
  // the later buttons are left out instead.
  QList<SelectionButton> out{{QStringLiteral("forward"), QStringLiteral("app.chat_collab.forward"), selectable},
                             {QStringLiteral("copy"), QStringLiteral("app.chat_collab.copy_picked"),
                              !copyTextOf(in.selected, in.plaintext).isEmpty()}};
  if (deletable) out.append({QStringLiteral("delete"), QStringLiteral("app.chat_collab.delete_picked"), true});
  // The buttons below act on one message, so an empty or multiple selection ends here.
  if (!single) return out;
  // An empty user id must not match, or a message with an empty sender id would count as the
  // user's own.
  const bool mine = !single->bot && !in.myUserId.isEmpty() && single->senderUserId == in.myUserId;
  if (in.mayPost) out.append({QStringLiteral("reply"), QStringLiteral("app.chat_extras.reply"), true});
  if (in.detailKnown && in.mayPin)
    out.append({QStringLiteral("pin"),
                in.pinned ? QStringLiteral("app.chat_rich.unpin") : QStringLiteral("app.chat_rich.pin"), true});
  if (in.mayPost && editMessageAllowed(*single, in.myUserId, in.now))
    out.append({QStringLiteral("edit"), QStringLiteral("app.chat_extras.edit"), true});
  if (in.detailKnown && !single->isDeleted() && mine)
    out.append({QStringLiteral("info"), QStringLiteral("app.chat_extras.info"), true});
  // Favourites are looked up as provider, colon, id, so favouriteStickers must hold its keys in
  // that form.
  if (!single->isDeleted() && single->gif && single->gif->sticker.value_or(false))
    out.append({QStringLiteral("sticker-fav"),
                in.favouriteStickers.contains(single->gif->provider + u':' + single->gif->id)
                    ? QStringLiteral("app.msg3g.fav_short_remove")
                    : QStringLiteral("app.msg3g.fav_short"),
                true});
  out.append({QStringLiteral("more"), QStringLiteral("app.chat_collab.more"), true});
  return out;
}

}  // namespace tarn::chat
