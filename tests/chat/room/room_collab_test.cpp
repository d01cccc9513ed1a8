// The collaboration sheets' rules: the send-later presets and their mornings across weekdays,
// months and years, the poll form's check, the toast of a failed action by code, and the
// selection's picking, copy text and bar.
#include "app/chat/room/room_collab.h"
#include "app/chat/model/chat_error_keys.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace tarn::chat {
namespace {

// A QDateTime built without a zone is in local time, so the expected mornings hold in whatever
// zone the tests run. Seconds are zero, which makes 09:00 below mean 09:00:00 exactly.
QDateTime local(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

TEST(SendLater, MorningsAndPresets) {
  struct Case {
    QDateTime now, tomorrow, monday;
  };
  // The two dates are worked out separately and may coincide: from Sunday 8 March both are Monday
  // the 9th. From a Monday the second is a full week on, so 28 February 2028 gives 6 March, across
  // the leap day.
  const QList<Case> cases{
      // Monday 08:00: next week's Monday, not today.
      {local(2026, 3, 2, 8, 0), local(2026, 3, 3, 9, 0), local(2026, 3, 9, 9, 0)},
      // Sunday: the next day.
      {local(2026, 3, 8, 22, 0), local(2026, 3, 9, 9, 0), local(2026, 3, 9, 9, 0)},
      // 31 December: into the next year.
      {local(2026, 12, 31, 10, 0), local(2027, 1, 1, 9, 0), local(2027, 1, 4, 9, 0)},
      // End of February in a leap year.
      {local(2028, 2, 28, 23, 59), local(2028, 2, 29, 9, 0), local(2028, 3, 6, 9, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tomorrowMorning(c.now), c.tomorrow) << c.now.toString().toStdString();
    EXPECT_EQ(nextMondayMorning(c.now), c.monday) << c.now.toString().toStdString();
  }
  // 08:00 plus an hour is 09:00 on the same day, so the first preset counts from now and isn't
  // tied to a morning.
  const QList<LaterPreset> presets = sendLaterPresets(local(2026, 3, 2, 8, 0));
  // The size is asserted, not just expected, because at() below must not go past the end of the
  // list.
  ASSERT_EQ(presets.size(), 3);
  EXPECT_EQ(presets.at(0).rowKey, "chat-later-later_1h");
  EXPECT_EQ(presets.at(0).at, local(2026, 3, 2, 9, 0));
  EXPECT_EQ(presets.at(1).key, "app.chat_collab.later_tomorrow");
  EXPECT_EQ(presets.at(2).rowKey, "chat-later-later_monday");
}

TEST(PollForm, TheFormIsCheckedBeforeItGoes) {
  struct Case {
    QString question;
    QStringList options;
    QString problem;
  };
  // The eleven options are all different and none is blank, so only their number can be what the
  // form refuses.
  QStringList eleven;
  for (int i = 0; i < 11; ++i) eleven.append(QString::number(i));
  // Options are judged after trimming: "  " counts as none, which leaves "Pizza" alone and too
  // few, and " Pizza " repeats "Pizza". An empty problem key means the poll may go.
  const QList<Case> cases{{"Lunch?", {"Pizza", "Soup"}, ""},
                          {"  ", {"Pizza", "Soup"}, "app.chat_collab.poll_need_question"},
                          {"Lunch?", {"Pizza", "  "}, "app.chat_collab.poll_need_options"},
                          {"Lunch?", eleven, "app.chat_collab.poll_too_many"},
                          {"Lunch?", {"Pizza", " Pizza "}, "app.chat_collab.poll_repeated"}};
  for (const Case& c : cases) EXPECT_EQ(pollDraftOf(c.question, c.options).problemKey, c.problem);
  // The draft holds the cleaned values, not the typed ones: the blank option between the two is
  // dropped without a problem, and the others keep their order.
  const PollDraft d = pollDraftOf(" Lunch? ", {" Pizza", "", "Soup "});
  EXPECT_EQ(d.question, "Lunch?");
  EXPECT_EQ(d.options, (QStringList{"Pizza", "Soup"}));
}

// A known code decides whatever the kind is: the poll code comes with fileRefused and still gives
// the poll's text. An unknown code such as "VELK-OTHER" is passed over, and the kind chooses as if
// there were no code.
TEST(ChatActionError, ByCodeElseByKind) {
  auto error = [](std::optional<QString> code, ChatErrorKind kind) {
    ChatError e;
    e.code = code;
    e.kind = kind;
    return e;
  };
  EXPECT_EQ(chatActionErrorKey(error("VELK-CHAT-POLL-INVALID", ChatErrorKind::fileRefused)),
            "app.chat_collab.err_poll_invalid");
  EXPECT_EQ(chatActionErrorKey(error("VELK-CHAT-SCHEDULE-INVALID", ChatErrorKind::generic)),
            "app.chat_collab.err_schedule");
  EXPECT_EQ(chatActionErrorKey(error("VELK-CHAT-REMINDER-INVALID", ChatErrorKind::generic)),
            "app.chat_collab.err_reminder");
  EXPECT_EQ(chatActionErrorKey(error("VELK-CHAT-ANNOUNCEMENT-READ-ONLY", ChatErrorKind::forbidden)),
            "app.chat_rich.not_allowed");
  EXPECT_EQ(chatActionErrorKey(error("VELK-OTHER", ChatErrorKind::busy)), "app.chat.err.busy");
  EXPECT_EQ(chatActionErrorKey(error(std::nullopt, ChatErrorKind::forbidden)), "app.chat_x.err_forbidden");
  EXPECT_EQ(chatActionErrorKey(error(std::nullopt, ChatErrorKind::generic)), "app.chat_ctl.failed");
}

// The rows fix an order of precedence: an outdated server first, with or without a code, then a
// matched code, then the kind. Only fileRefused and generic are worded by what was sent; busy and
// forbidden read the same for a photo or a voice message. Codes match by case, so the lower-case
// one falls through to the photo's own refusal.
TEST(MediaFailure, TheSendSaysWhatFailedOnlyWhereNoCodeMatched) {
  auto error = [](ChatErrorKind kind, std::optional<QString> code = std::nullopt, bool outdated = false) {
    ChatError e;
    e.kind = kind;
    e.code = code;
    e.outdated = outdated;
    return e;
  };
  using K = FailedSendKind;
  const struct {
    ChatError error;
    K kind;
    const char* key;
  } cases[] = {
      {error(ChatErrorKind::fileRefused), K::photo, "app.chat_x.err_photo_refused"},
      {error(ChatErrorKind::fileRefused), K::file, "app.chat_extras.file_refused"},
      {error(ChatErrorKind::fileRefused), K::voice, "app.chat_x.err_voice_refused"},
      {error(ChatErrorKind::fileRefused), K::location, "app.chat_x.err_location_refused"},
      {error(ChatErrorKind::generic), K::photo, "app.chat_x.err_photo_failed"},
      {error(ChatErrorKind::generic), K::file, "app.chat_x.err_file_failed"},
      {error(ChatErrorKind::generic), K::voice, "app.chat_x.err_voice_failed"},
      {error(ChatErrorKind::generic), K::location, "app.chat_x.err_location_failed"},
      // A matched code wins over the send; other kinds keep their own key.
      {error(ChatErrorKind::fileRefused, "VELK-CHAT-ATTACHMENT-TOO-LARGE"), K::photo, "app.chat_x.err_too_large"},
      {error(ChatErrorKind::generic, "VELK-CHAT-MEDIA-INVALID"), K::voice, "app.chat_x.err_media_invalid"},
      {error(ChatErrorKind::fileRefused, "velk-chat-attachment-too-large"), K::photo, "app.chat_x.err_photo_refused"},
      {error(ChatErrorKind::busy), K::location, "app.chat.err.busy"},
      {error(ChatErrorKind::forbidden), K::voice, "app.chat_x.err_forbidden"},
      {error(ChatErrorKind::fileRefused, "VELK-CHAT-ROOM-ARCHIVED", true), K::photo, "app.pbxupdate.needed"},
      {error(ChatErrorKind::generic, std::nullopt, true), K::file, "app.pbxupdate.needed"},
  };
  for (const auto& c : cases) EXPECT_EQ(mediaFailureKey(c.error, c.kind), c.key) << c.key;
}

// The send-error line of a failed send: the server's detail follows the text in parentheses,
// only for English texts, never when empty or when the server is too old.
TEST(MediaFailure, TheLineCarriesTheServersDetailForEnglishTexts) {
  // The status is the same in every row, so differences in the result come from the kind, the
  // detail, the outdated flag and the language tag.
  auto error = [](ChatErrorKind kind, std::optional<QString> detail, bool outdated = false) {
    ChatError e;
    e.kind = kind;
    e.status = 413;
    e.detail = detail;
    e.outdated = outdated;
    return e;
  };
  using K = FailedSendKind;
  const ChatError big = error(ChatErrorKind::fileRefused, "Over 25 MB");
  // English is recognised by the language part of the tag, with "-" or "_" after it or nothing at
  // all. A mere prefix isn't enough: "english" gets no detail. The key stays the same in German;
  // only the detail is left out. The expected detail includes its leading space and parentheses,
  // so it can follow the text directly.
  const struct {
    ChatError error;
    K kind;
    const char* tag;
    const char* key;
    const char* detail;
  } cases[] = {
      // clang-format off
      {big, K::photo, "en-GB", "app.chat_x.err_photo_refused", " (Over 25 MB)"},
      {big, K::file, "en_US", "app.chat_extras.file_refused", " (Over 25 MB)"},
      {error(ChatErrorKind::generic, "Storage down"), K::voice, "en", "app.chat_x.err_voice_failed", " (Storage down)"},
      {big, K::photo, "de", "app.chat_x.err_photo_refused", ""},
      {big, K::photo, "english", "app.chat_x.err_photo_refused", ""},
      {error(ChatErrorKind::fileRefused, ""), K::file, "en", "app.chat_extras.file_refused", ""},
      {error(ChatErrorKind::generic, std::nullopt), K::location, "en", "app.chat_x.err_location_failed", ""},
      {error(ChatErrorKind::fileRefused, "Over 25 MB", true), K::photo, "en", "app.pbxupdate.needed", ""},
      // clang-format on
  };
  for (const auto& c : cases) {
    const SendErrorLine line = sendErrorLine(c.error, c.kind, QString::fromLatin1(c.tag));
    EXPECT_EQ(line.kind, c.error.kind) << c.tag;
    EXPECT_EQ(line.key, c.key) << c.tag;
    EXPECT_EQ(line.detail, c.detail) << c.tag;
  }
}

// Builds a message through the same JSON reading as the app's model, with defaults for an own
// plain text sent at 10:00:00 UTC. The tests of the edit and delete windows count from that time.
ChatMessage message(const QString& id, qint64 seq, const QJsonObject& extra = {}) {
  QJsonObject o{{"id", id},
                {"room_id", "r"},
                {"seq", seq},
                {"body", "text " + id},
                {"created_at", "2026-03-02T10:00:00Z"},
                {"mentions", QJsonArray()},
                {"reactions", QJsonArray()},
                {"reply_count", 0},
                {"version", 1},
                {"sender_user_id", "me"}};
  // insert() replaces a key that is already there, so extra can override a default such as the
  // body or the sender as well as add fields.
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return ChatMessage::fromJson(o);
}

TEST(Selection, PickingRules) {
  EXPECT_FALSE(isSelectableMessage(message("d", 1, {{"deleted_at", "2026-03-02T10:01:00Z"}})));
  EXPECT_FALSE(isSelectableMessage(message("s", 2, {{"system_kind", "call"}})));
  EXPECT_TRUE(isSelectableMessage(message("a", 4)));

  QStringList ids;
  // Each step's ids feed the next, and the ids "0", "1" and so on are all different, so every call
  // adds one and none toggles an earlier one off. Taking back "3" further down relies on it being
  // among them.
  for (int i = 0; i < kMaxSelected; ++i) ids = toggledSelection(ids, message(QString::number(i), i)).ids;
  ASSERT_EQ(ids.size(), kMaxSelected);
  // A refusal returns the old selection along with the toast, so a caller can take over ids
  // without first looking at toastKey.
  const SelectionStep refused = toggledSelection(ids, message("x", 99));
  EXPECT_EQ(refused.toastKey, "app.chat_collab.select_max");
  EXPECT_EQ(refused.ids, ids);
  // Taking one back is always allowed.
  EXPECT_EQ(toggledSelection(ids, message("3", 3)).ids.size(), kMaxSelected - 1);
  // The picking rule holds inside the toggle too: a system message is turned down with its own
  // toast, not the one for a full selection.
  EXPECT_EQ(toggledSelection({}, message("s", 2, {{"system_kind", "poll"}})).toastKey, "app.chat_collab.cant_select");
  EXPECT_TRUE(toggledSelection({"only"}, message("only", 1)).ids.isEmpty());
}

TEST(Selection, CopyTakesTextsOnlyInTheirOrder) {
  // One message for each case: plain text, a picture with a caption, an encrypted text that can't
  // be read, one that can, a blank one and a text with outer spaces.
  const QList<ChatMessage> messages{
      message("a", 1, {{"body", "first"}}),
      message("img", 2,
              {{"body", "caption"},
               {"attachment",
                QJsonObject{{"id", "att"}, {"file_name", "a.png"}, {"content_type", "image/png"}, {"size_bytes", 3}}}}),
      message("e1", 3, {{"body", "Y2lwaGVy"}, {"encrypted", true}}),
      message("e2", 4, {{"body", "Y2lwaGVy"}, {"encrypted", true}}),
      message("blank", 5, {{"body", "   "}}),
      message("b", 6, {{"body", " second "}})};
  // The lookup gives the readable text of an encrypted message by id. With nullopt for "e1" the
  // message is left out, so its encrypted body never lands in the copy.
  const QString text = copyTextOf(messages, [](const QString& id) -> std::optional<QString> {
    if (id == "e2") return QStringLiteral("decrypted");
    return std::nullopt;
  });
  // A blank line separates the texts. Blank bodies leave no gap behind, yet the spaces around "
  // second " stay: trimming decides only whether a text counts, not what is copied.
  EXPECT_EQ(text, "first\n\ndecrypted\n\n second ");
  EXPECT_TRUE(copyTextOf({messages.at(1)}, {}).isEmpty());
}

TEST(Selection, TheBarOffersWhatTheSelectionAllows) {
  // The messages date from 10:00:00, so this is 899 s later, the last second in which editing is
  // still offered.
  const QDateTime now = QDateTime::fromString("2026-03-02T10:14:59Z", Qt::ISODate);
  // Keeps the buttons' order, so the comparisons below check the order in the bar as well as which
  // buttons are there.
  auto ids = [](const QList<SelectionButton>& buttons) {
    QStringList out;
    for (const SelectionButton& b : buttons) out.append(b.id);
    return out;
  };
  // The same inputs are changed step by step to the end of the test, so each check builds on what
  // the ones before it left set.
  SelectionInputs in;
  in.myUserId = "me";
  in.now = now;
  in.detailKnown = true;
  in.mayPin = true;
  in.selected = {message("a", 1)};
  EXPECT_EQ(ids(selectionButtons(in)),
            (QStringList{"forward", "copy", "delete", "reply", "pin", "edit", "info", "more"}));
  // At 900 s editing is over.
  in.now = now.addSecs(1);
  EXPECT_FALSE(ids(selectionButtons(in)).contains("edit"));
  // A colleague's message: no delete, no info, even for a manager.
  in.selected = {message("b", 2, {{"sender_user_id", "ann"}})};
  EXPECT_EQ(ids(selectionButtons(in)), (QStringList{"forward", "copy", "reply", "pin", "more"}));
  // Two messages: the single-message buttons go; under a hold delete goes too.
  in.selected = {message("a", 1), message("c", 3)};
  EXPECT_EQ(ids(selectionButtons(in)), (QStringList{"forward", "copy", "delete"}));
  in.hold = true;
  EXPECT_EQ(ids(selectionButtons(in)), (QStringList{"forward", "copy"}));
  // Own message older than the delete window: no delete.
  in.hold = false;
  // The hold has to be lifted first, or delete would be missing for that reason and the age would
  // go untested. The messages are now more than 49 hours old.
  in.now = now.addSecs(49 * 3600);
  EXPECT_FALSE(ids(selectionButtons(in)).contains("delete"));
  // Nothing to copy: drawn disabled.
  in.selected = {message(
      "img", 2,
      {{"body", ""},
       {"attachment",
        QJsonObject{{"id", "att"}, {"file_name", "a.png"}, {"content_type", "image/png"}, {"size_bytes", 3}}}})};
  // Copy is still listed when there is no text to take, so the positions stay put: forward at 0,
  // copy at 1.
  const QList<SelectionButton> buttons = selectionButtons(in);
  EXPECT_FALSE(buttons.at(1).enabled);
  EXPECT_TRUE(buttons.at(0).enabled);
}

TEST(Selection, ASingleStickerOffersItsFavouriteMark) {
  SelectionInputs in;
  in.myUserId = "me";
  in.now = QDateTime::fromString("2026-03-02T10:05:00Z", Qt::ISODate);
  const QJsonObject gif{{"id", "st1"}, {"provider", "velk"}, {"url", "https://s.example/st1.webp"},
                        {"width", 96}, {"height", 96},       {"sticker", true}};
  // Differs from the sticker in its flag alone, so the flag must be what keeps the button away
  // from a GIF.
  QJsonObject picture = gif;
  picture.insert("sticker", false);
  // Asks for the buttons afresh on each call and captures by reference, so a change to the inputs
  // shows in the next call. nullopt means that the bar has no such button.
  const auto favButton = [&]() -> std::optional<SelectionButton> {
    for (const SelectionButton& b : selectionButtons(in))
      if (b.id == "sticker-fav") return b;
    return std::nullopt;
  };
  in.selected = {message("s", 1, {{"sender_user_id", "ann"}, {"gif", gif}})};
  // The sticker is a colleague's: marking a favourite doesn't depend on who sent it. The assertion
  // also guards the dereference below, which is undefined on an empty optional.
  ASSERT_TRUE(favButton());
  EXPECT_EQ(favButton()->labelKey, "app.msg3g.fav_short");
  // Already a favourite (same provider and id): the bar offers to take it out.
  in.favouriteStickers = {"velk:st1"};
  EXPECT_EQ(favButton()->labelKey, "app.msg3g.fav_short_remove");
  // The id alone isn't enough: "st1" from another provider is a different sticker, so the bar
  // offers to add this one.
  in.favouriteStickers = {"giphy:st1"};
  EXPECT_EQ(favButton()->labelKey, "app.msg3g.fav_short");
  // Not for a GIF, two messages or a deleted sticker.
  in.selected = {message("g", 2, {{"gif", picture}})};
  EXPECT_FALSE(favButton());
  in.selected = {message("s", 1, {{"gif", gif}}), message("a", 3)};
  EXPECT_FALSE(favButton());
  in.selected = {message("s", 1, {{"gif", gif}, {"deleted_at", "2026-03-02T10:01:00Z"}})};
  EXPECT_FALSE(favButton());
}

}  // namespace
}  // namespace tarn::chat
