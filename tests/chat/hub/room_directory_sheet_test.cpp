// The room directory's rows (title, subtitle pieces, the one action and its look), its load
// failure texts, and the text keys of failed chat calls.
#include "app/chat/hub/room_directory_sheet.h"
#include "app/chat/hub/blocked_users_state.h"
#include "app/chat/model/chat_error_keys.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::chat;
using namespace tarn::chat::hub;

namespace {

// Builds a directory entry through `fromJson`, so the row tests depend on the parser too. The base
// is a private discussion room that the user has not joined, with 12 members and no pending
// request; a test passes just the keys that differ.
DirectoryRoom listed(QJsonObject extra = {}) {
  QJsonObject o{{"category", ""},
                {"description", ""},
                {"has_avatar", false},
                {"joined", false},
                {"member_count", 12},
                {"name", "Lab"},
                {"name_is_default", false},
                {"request_pending", false},
                {"room_id", "room-lab"},
                {"room_type", "discussion"},
                {"system_channel", QJsonValue::Null},
                {"visibility", "private"}};
  // The overrides go in after the base because `insert` replaces the value of an existing key:
  // `{"visibility", "public"}` turns the private base room into a public one.
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return DirectoryRoom::fromJson(o);
}

// The subtitle as keys (with a count) and texts, in order.
QStringList pieces(const DirectoryRowView& v) {
  // Flattens the subtitle into plain strings so that a whole row, order included, can be compared
  // with one list.
  QStringList out;
  for (const QVariant& p : v.subtitle) {
    const QVariantMap m = p.toMap();
    // A piece holds either literal text or a translation key. The "text:" prefix keeps the two
    // apart, so a description that happens to look like a key can't pass for one.
    if (m.contains("text")) {
      out.append("text:" + m["text"].toString());
    } else {
      QString key = m["key"].toString();
      // The count is added just when the piece carries one: the base room's members become
      // "app.chat_x.member_count=12", while a piece without a count stays a bare key.
      if (m["args"].toMap().contains("count")) key += "=" + m["args"].toMap()["count"].toString();
      out.append(key);
    }
  }
  return out;
}

}  // namespace

// The room is the same in every case and the action is handed in, so the kind, label, variant and
// key checked here follow from the action alone. Choosing the action for a room is not exercised.
TEST(DirectoryRows, ActionFollowsMembershipVisibilityAndRequest) {
  struct Case {
    const char* name;
    DirectoryRowAction action;
    const char* kind;
    const char* label;
    const char* variant;
    const char* key;
  };
  // The button's key joins the kind and the room id, as in "chat-directory-join-room-lab", while
  // the row's own key has no kind and stays the same whatever the action is.
  const Case cases[] = {
      {"joined", DirectoryRowAction::open, "open", "app.chat_x.open_room", "secondary", "chat-directory-open-room-lab"},
      {"public", DirectoryRowAction::join, "join", "app.chat_x.join", "primary", "chat-directory-join-room-lab"},
      {"pending", DirectoryRowAction::cancelRequest, "cancel", "app.chat_x.request_cancel", "ghost",
       "chat-directory-cancel-room-lab"},
      {"asks", DirectoryRowAction::requestJoin, "request", "app.chat_x.request_join", "secondary",
       "chat-directory-request-room-lab"},
  };
  for (const Case& c : cases) {
    const DirectoryRowView v = directoryRowView(listed(), false, c.action, true);
    EXPECT_EQ(v.action, c.kind) << c.name;
    EXPECT_EQ(v.actionLabelKey, c.label) << c.name;
    EXPECT_EQ(v.actionVariant, c.variant) << c.name;
    EXPECT_EQ(v.actionKey, c.key) << c.name;
    EXPECT_EQ(v.key, "chat-directory-room-lab") << c.name;
    // Opening sends nothing, so it is never held back by a running action.
    EXPECT_EQ(v.busy, c.action != DirectoryRowAction::open) << c.name;
  }
}

// Each case expects either `title` or `titleKey` to be filled and the other to be empty. Subtitle
// order is part of the check: system mark, who may join, the posting limit, member count, pending
// request, then the description.
TEST(DirectoryRows, TitleAndSubtitle) {
  struct Case {
    const char* name;
    QJsonObject room;
    bool pending;
    const char* title;
    const char* titleKey;
    QStringList subtitle;
  };
  // The pending piece is driven by the separate `pending` argument; the record's own
  // `request_pending` stays false throughout. Membership hides it, as the joined case shows. The
  // translated title needs both the "general" channel and a default name: a renamed general room
  // and "it_help" both show "Lab".
  const Case cases[] = {
      {"by request", {}, false, "Lab", "", {"app.chat_x.join_requests", "app.chat_x.member_count=12"}},
      {"pending, with a description",
       {{"description", "Benches and scopes"}},
       true,
       "Lab",
       "",
       {"app.chat_x.join_requests", "app.chat_x.member_count=12", "app.chat_x.request_pending",
        "text:Benches and scopes"}},
      {"joined shows no pending",
       {{"joined", true}},
       true,
       "Lab",
       "",
       {"app.chat_x.join_requests", "app.chat_x.member_count=12"}},
      {"open announcement room",
       {{"visibility", "public"}, {"room_type", "announcement"}},
       false,
       "Lab",
       "",
       {"app.chat_x.visibility_public", "app.chat_groups.only_admins_post", "app.chat_x.member_count=12"}},
      {"system room with its default name",
       {{"system_channel", "general"}, {"name_is_default", true}, {"visibility", "public"}},
       false,
       "",
       "app.chat_x.system_general",
       {"app.chat_x.system", "app.chat_x.visibility_public", "app.chat_x.member_count=12"}},
      {"renamed system room keeps its name",
       {{"system_channel", "general"}, {"visibility", "public"}},
       false,
       "Lab",
       "",
       {"app.chat_x.system", "app.chat_x.visibility_public", "app.chat_x.member_count=12"}},
      {"other system room keeps its name",
       {{"system_channel", "it_help"}, {"name_is_default", true}},
       false,
       "Lab",
       "",
       {"app.chat_x.system", "app.chat_x.join_requests", "app.chat_x.member_count=12"}},
  };
  for (const Case& c : cases) {
    // The action and the last flag are held fixed, since neither should affect the title or the
    // subtitle.
    const DirectoryRowView v = directoryRowView(listed(c.room), c.pending, DirectoryRowAction::requestJoin, false);
    EXPECT_EQ(v.title, c.title) << c.name;
    EXPECT_EQ(v.titleKey, c.titleKey) << c.name;
    EXPECT_EQ(pieces(v), c.subtitle) << c.name;
  }
  // The row's announcement flag comes from `room_type`, and the room here is private, so it does
  // not depend on the room being open to the company.
  EXPECT_TRUE(
      directoryRowView(listed({{"room_type", "announcement"}}), false, DirectoryRowAction::join, false).announcement);
}

TEST(DirectoryRows, LoadFailureTexts) {
  ChatError refused;
  refused.detail = QStringLiteral("Directory is off");
  // The copy keeps the detail "Directory is off", so the outdated case shows that the update text
  // replaces the detail even for an English reader.
  ChatError outdated = refused;
  outdated.outdated = true;
  ChatError blank;
  // A detail that is set but empty must give the same result as no detail, with the second text
  // left empty.
  blank.detail = QString();
  struct Case {
    const char* name;
    // The failure arrives as an `exception_ptr`, so one table can hold no failure (null), a
    // foreign exception and a `ChatError`. Null must give an empty result, and a foreign exception
    // gets the general text without its `what()`.
    std::exception_ptr error;
    bool english;
    DirectoryErrorText expected;
  };
  const Case cases[] = {
      {"none", nullptr, true, {}},
      {"not a chat error", std::make_exception_ptr(std::runtime_error("x")), true, {"app.chat_groups.err_browse", ""}},
      {"outdated server", std::make_exception_ptr(outdated), true, {"app.pbxupdate.needed", ""}},
      {"detail in English", std::make_exception_ptr(refused), true, {"app.chat_groups.err_browse", "Directory is off"}},
      {"no detail in other languages", std::make_exception_ptr(refused), false, {"app.chat_groups.err_browse", ""}},
      {"empty detail", std::make_exception_ptr(blank), true, {"app.chat_groups.err_browse", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(directoryErrorText(c.error, c.english), c.expected) << c.name;
}

// The key is picked in three steps, each tried when the one before gives nothing: the outdated
// flag, a known code, then the error's kind.
TEST(ChatErrorKeys, OutdatedThenCodeThenKind) {
  auto error = [](ChatErrorKind kind, std::optional<QString> code = {}, bool outdated = false) {
    ChatError e;
    e.kind = kind;
    e.code = std::move(code);
    e.outdated = outdated;
    return e;
  };
  struct Case {
    const char* name;
    ChatError error;
    const char* key;
  };
  // Several rows set two sources against each other. Kind busy alone gives "app.chat.err.busy",
  // but with the code "VELK-CHAT-PINS-FULL" the code's key wins. Codes match by exact case, so a
  // lower-case or unknown code falls through to the kind.
  const Case cases[] = {
      {"outdated wins over a code", error(ChatErrorKind::generic, "VELK-CHAT-ROOM-ARCHIVED", true),
       "app.pbxupdate.needed"},
      {"known code", error(ChatErrorKind::forbidden, "VELK-CHAT-NOT-OWNER"), "app.chat_x.err_not_owner"},
      {"code wins over the kind", error(ChatErrorKind::busy, "VELK-CHAT-PINS-FULL"), "app.msg3a.pins_full"},
      {"code in lower case falls to the kind", error(ChatErrorKind::generic, "velk-chat-room-archived"),
       "app.chat_ctl.failed"},
      {"unknown code", error(ChatErrorKind::forbidden, "VELK-CHAT-WHATEVER"), "app.chat_x.err_forbidden"},
      {"busy", error(ChatErrorKind::busy), "app.chat.err.busy"},
      {"file refused", error(ChatErrorKind::fileRefused), "app.chat_extras.file_refused"},
      {"download", error(ChatErrorKind::download), "app.chat_extras.download_failed"},
      {"generic", error(ChatErrorKind::generic), "app.chat_ctl.failed"},
  };
  for (const Case& c : cases) EXPECT_EQ(chatErrorKey(c.error), c.key) << c.name;
}

TEST(ChatErrorKeys, DetailOnlyForEnglishTexts) {
  ChatError e;
  e.detail = QStringLiteral("Too many");
  // The last argument puts the detail in parentheses; when it is left out, as in the "en_US"
  // check, the detail follows after a space.
  EXPECT_EQ(withErrorDetail("Failed", e, isEnglishLocaleTag("en-GB"), true), "Failed (Too many)");
  EXPECT_EQ(withErrorDetail("Failed", e, isEnglishLocaleTag("en"), false), "Failed Too many");
  EXPECT_EQ(withErrorDetail("Failed", e, isEnglishLocaleTag("en_US")), "Failed Too many");
  EXPECT_EQ(withErrorDetail("Failed", e, isEnglishLocaleTag("de")), "Failed");
  // The tag's language part has to be exactly "en", with "-" or "_" before a region. A bare prefix
  // test would wrongly accept "english".
  EXPECT_EQ(withErrorDetail("Failed", e, isEnglishLocaleTag("english")), "Failed");
  // The detail "Too many" is still set here, so this shows that the outdated flag alone suppresses
  // it.
  e.outdated = true;
  EXPECT_EQ(withErrorDetail("Failed", e, true), "Failed");
  e.outdated = false;
  // With an empty detail the message must come back unchanged, without a trailing space or empty
  // parentheses.
  e.detail = QString();
  EXPECT_EQ(withErrorDetail("Failed", e, true), "Failed");
}

TEST(BlockedPeople, NamesOrIdsOnce) {
  // An entry with an empty name is included because it must act like a missing one: both "u-empty"
  // and the unlisted "u-zed" are shown by their id.
  const QHash<QString, QString> names{{"u-ann", "Ann"}, {"u-empty", ""}};
  // The second "u-ann" is dropped and the rest keep the order of their first appearance.
  EXPECT_EQ(blockedRows({"u-ann", "u-zed", "u-empty", "u-ann"}, names),
            (QList<BlockedRow>{{"u-ann", "Ann"}, {"u-zed", "u-zed"}, {"u-empty", "u-empty"}}));
}
