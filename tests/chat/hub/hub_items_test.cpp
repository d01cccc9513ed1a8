// The hub's merge, filters, sections and room texts.
#include "app/chat/hub/hub_items.h"
#include "app/chat/hub/hub_sources.h"
#include "app/chat/hub/messages_hub_state.h"
#include "app/chat/model/chat_rooms.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::chat;
using namespace tarn::chat::hub;

namespace {

// Builds a room through the JSON parser, with the read position derived from the unread count:
// last_seq is 5, so 2 unread gives my_last_read_seq 3. Keep unread between 0 and 5, or the
// position turns negative or passes the last message. An empty lastAt leaves last_message_at out
// altogether, which makes a room that has no message yet.
ChatRoom room(const QString& id, const QString& kind, const QString& lastAt, qint64 unread = 0) {
  QJsonObject o{{"id", id},
                {"kind", kind},
                {"name", "Room " + id},
                {"room_type", "discussion"},
                {"activity_at", "2026-01-01T00:00:00Z"},
                {"created_at", "2025-01-01T00:00:00Z"},
                {"can_manage", false},
                {"can_post", true},
                {"legal_hold", false},
                {"member_count", 2},
                {"last_seq", 5},
                {"my_last_read_seq", 5 - unread},
                {"unread", unread},
                {"my_muted", false},
                {"my_role", "member"},
                {"version", 1}};
  if (!lastAt.isEmpty()) o.insert("last_message_at", lastAt);
  return ChatRoom::fromJson(o);
}

// The search text is set apart from the title and in lower case, so a text search can be checked
// without relying on the title.
HubConversation conversation(const QString& id, const QString& at, const QString& status = "open") {
  HubConversation c;
  c.id = id;
  c.title = "Contact " + id;
  c.searchText = "contact " + id;
  c.lastMessageAt = QDateTime::fromString(at, Qt::ISODate);
  c.status = status;
  return c;
}

// The loaded flag has to be set, because a list without it, without rows and without a failure
// counts as still loading.
HubSourceList loadedRooms(QList<ChatRoom> rooms) {
  HubSourceList l;
  l.rooms = std::move(rooms);
  l.loaded = true;
  return l;
}

// Serves for texts and for customer conversations alike: nothing in the list says which it is,
// only its position among the arguments of mergeHubItems.
HubSourceList loadedConversations(QList<HubConversation> items) {
  HubSourceList l;
  l.conversations = std::move(items);
  l.loaded = true;
  return l;
}

// Writes an item as source and id, such as "team:r2", so one comparison checks the order and the
// source each item was given.
QStringList keys(const QList<HubItem>& items) {
  QStringList out;
  for (const HubItem& i : items) out.append(memberName(i.source) + ":" + i.id);
  return out;
}

// Stands in for the translated texts: the key, then each argument as name=value. QMap iterates in
// key order, so the result does not depend on the order in which the arguments were inserted. The
// key "k" with names=Bob and actor=Ann gives "k actor=Ann names=Bob".
QString plainText(const QString& key, const QMap<QString, QString>& args) {
  QString out = key;
  for (auto it = args.begin(); it != args.end(); ++it) out += " " + it.key() + "=" + it.value();
  return out;
}

// s1, c1 and r1 share one time and come out in the order of the arguments: texts, customers,
// rooms. r2 and c2 are newer and lead. The archived conversation has the latest time of all and is
// still missing, so its status removes it before the order matters.
TEST(HubMerge, NewestFirstAndEqualTimesKeepSourceOrder) {
  const QString t = "2026-02-01T10:00:00Z";
  const HubSourceList sms = loadedConversations({conversation("s1", t)});
  const HubSourceList inbox =
      loadedConversations({conversation("c1", t), conversation("c-archived", "2026-03-01T00:00:00Z", "archived"),
                           conversation("c2", "2026-02-02T00:00:00Z", "offered")});
  // A room without a last message sorts by its creation.
  const HubSourceList rooms =
      loadedRooms({room("r1", "group", t), room("r-new", "direct", ""), room("r2", "group", "2026-02-03T00:00:00Z")});
  EXPECT_EQ(keys(mergeHubItems(sms, inbox, rooms)),
            (QStringList{"team:r2", "customer:c2", "sms:s1", "customer:c1", "team:r1", "team:r-new"}));
}

TEST(HubFilter, PredicatesAndFallbacks) {
  // Four items with four different times, one for each kind the filters tell apart; only the group
  // has unread messages.
  const QList<HubItem> items = mergeHubItems(
      loadedConversations({conversation("s1", "2026-01-01T00:00:00Z")}),
      loadedConversations({conversation("c1", "2026-01-02T00:00:00Z")}),
      loadedRooms({room("g", "group", "2026-01-03T00:00:00Z", 2), room("d", "direct", "2026-01-04T00:00:00Z")}));
  struct Case {
    MessageFilter filter;
    QStringList expected;
  };
  // The team filter covers what groups and direct cover between them, and the expected lists keep
  // the merge's newest-first order.
  const Case cases[] = {
      {MessageFilter::all, {"team:d", "team:g", "customer:c1", "sms:s1"}},
      {MessageFilter::unread, {"team:g"}},
      {MessageFilter::texts, {"sms:s1"}},
      {MessageFilter::customers, {"customer:c1"}},
      {MessageFilter::team, {"team:d", "team:g"}},
      {MessageFilter::groups, {"team:g"}},
      {MessageFilter::direct, {"team:d"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keys(filterHubItems(items, c.filter, "", {})), c.expected) << enumText(c.filter).toStdString();
  }
  // A hidden source drops its filters back to all, and the choice applies again once it returns.
  EXPECT_EQ(effectiveFilter(MessageFilter::customers, SourceStatus::hidden, SourceStatus::ready), MessageFilter::all);
  // The first status is that of the customer source and the second that of the team source; each
  // filter falls back only on its own source.
  EXPECT_EQ(effectiveFilter(MessageFilter::customers, SourceStatus::ready, SourceStatus::ready),
            MessageFilter::customers);
  for (MessageFilter f : {MessageFilter::team, MessageFilter::groups, MessageFilter::direct})
    EXPECT_EQ(effectiveFilter(f, SourceStatus::ready, SourceStatus::hidden), MessageFilter::all);
  // The texts filter is tied to neither status and stays even when both sources are hidden.
  EXPECT_EQ(effectiveFilter(MessageFilter::texts, SourceStatus::hidden, SourceStatus::hidden), MessageFilter::texts);
}

TEST(HubFilter, TextFilterAsksRoomTitlesOnlyForAQuery) {
  const QList<HubItem> items = mergeHubItems({}, loadedConversations({conversation("c1", "2026-01-02T00:00:00Z")}),
                                             loadedRooms({room("alpha", "group", "2026-01-03T00:00:00Z")}));
  // Counts the calls to the title function, to show that no title is worked out while there is
  // nothing to search for.
  int asked = 0;
  auto title = [&](const ChatRoom& r) {
    ++asked;
    return QString("Title of " + r.id).toUpper();
  };
  // A query of blanks counts as none: both items stay. The counter is checked right after this,
  // before a real query raises it.
  EXPECT_EQ(filterHubItems(items, MessageFilter::all, "  ", title).size(), 2);
  EXPECT_EQ(asked, 0);
  // The blanks around the query are dropped before matching, and a room is matched by the title
  // the function returns.
  EXPECT_EQ(keys(filterHubItems(items, MessageFilter::all, " ALPHA ", title)), QStringList{"team:alpha"});
  // A conversation is matched by its own search text, here "contact c1"; the room's title does not
  // contain the word.
  EXPECT_EQ(keys(filterHubItems(items, MessageFilter::all, "contact", title)), QStringList{"customer:c1"});
}

// One list is changed step by step and keeps its loaded flag throughout, so each answer follows
// from the newest change. A forbidden source is hidden, while an unreachable one is shown as
// failed.
TEST(HubSourceStatus, FromFailureAndItems) {
  HubSourceList l;
  EXPECT_EQ(sourceStatus(l), SourceStatus::loading);
  l.loaded = true;
  EXPECT_EQ(sourceStatus(l), SourceStatus::ready);
  tarn::core::ApiFailure forbidden;
  forbidden.forbidden = true;
  l.failure = forbidden;
  EXPECT_EQ(sourceStatus(l), SourceStatus::hidden);
  l.failure = tarn::core::ApiFailure::unreachableOnly();
  EXPECT_EQ(sourceStatus(l), SourceStatus::failed);
  // Rows still listed keep the source ready.
  l.rooms = {room("r", "group", "")};
  // The failure from the step above is still set, so this shows that rows outweigh it.
  EXPECT_EQ(sourceStatus(l), SourceStatus::ready);
}

// The room list's rows kept through a reload are not a page loading below them.
TEST(HubSourceStatus, TheRoomsOfAReloadAreNotAnOlderPageLoading) {
  // Rows that are present while the list loads mean an older page is on its way, unless the state
  // is marked as reloading.
  ChatRoomsState s;
  s.rooms = {room("r", "group", "")};
  s.loaded = true;
  s.loading = true;
  EXPECT_TRUE(roomSource(s).loadingOlder);
  s.reloading = true;
  EXPECT_FALSE(roomSource(s).loadingOlder);
  // The state is still loading here, but having rows is enough for the source to be ready.
  EXPECT_EQ(sourceStatus(roomSource(s)), SourceStatus::ready);
}

// b was pinned on 2 January and a on 1 January, so b leads although a has the newer message. c has
// the latest pin of all but is archived too, and appears in the archived section only.
TEST(HubSections, ArchivedWinsOverPinnedAndPinnedSortsByPinTime) {
  // The room goes back to JSON to gain fields the helper does not set, and is parsed again further
  // down.
  QJsonObject a = room("a", "group", "2026-01-05T00:00:00Z").toJson();
  a.insert("my_pinned_at", "2026-01-01T00:00:00Z");
  QJsonObject b = room("b", "group", "2026-01-04T00:00:00Z").toJson();
  b.insert("my_pinned_at", "2026-01-02T00:00:00Z");
  QJsonObject c = room("c", "group", "2026-01-03T00:00:00Z").toJson();
  c.insert("my_pinned_at", "2026-01-03T00:00:00Z");
  c.insert("my_archived_at", "2026-01-03T00:00:00Z");
  const QList<HubItem> items =
      mergeHubItems({}, {},
                    loadedRooms({ChatRoom::fromJson(a), ChatRoom::fromJson(b), ChatRoom::fromJson(c),
                                 room("d", "direct", "2026-01-02T00:00:00Z")}));
  const HubSections s = hubSections(items);
  EXPECT_EQ(keys(s.pinned), (QStringList{"team:b", "team:a"}));
  EXPECT_EQ(keys(s.archived), QStringList{"team:c"});
  EXPECT_EQ(keys(s.rest), QStringList{"team:d"});

  // The body: the archived block collapsed until opened or searched.
  auto rowOf = [](const HubItem& i) {
    // Only the key and the kind are filled in, as this test compares the order of the rows and not
    // their content.
    HubRow r;
    r.key = "row-team-" + i.id;
    r.kind = "row";
    return r;
  };
  // The three flags are passed on in this order: archived block open, search running, message hits
  // shown.
  auto rowKeys = [&](bool open, bool searching, bool hits) {
    QStringList out;
    for (const HubRow& r : hubBodyRows(s, open, searching, hits, rowOf, plainText)) out.append(r.key);
    return out;
  };
  // Collapsed, the block keeps its toggle and its gap but not the row of c. The gap rows are part
  // of the list, so they count in the index of every row after them.
  EXPECT_EQ(rowKeys(false, false, false), (QStringList{"chat-archived-toggle", "gap-archived", "chat-section-pinned",
                                                       "row-team-b", "row-team-a", "gap-pinned", "row-team-d"}));
  EXPECT_EQ(rowKeys(true, false, false).mid(0, 3), (QStringList{"chat-archived-toggle", "row-team-c", "gap-archived"}));
  // The block is not opened here; the search alone brings its rows out.
  EXPECT_EQ(rowKeys(false, true, false).mid(0, 2), (QStringList{"chat-archived-toggle", "row-team-c"}));
  // The chats section has a title only while message hits are shown.
  EXPECT_TRUE(rowKeys(false, false, true).contains("messages-section-chats"));
  // The collapsed toggle still tells how many rooms it holds, here one.
  EXPECT_EQ(hubBodyRows(s, false, false, false, rowOf, plainText).first().title, "app.chat_x.section_archived count=1");
}

TEST(HubRoomTexts, PreviewByKindAndDirection) {
  struct Case {
    const char* kind;
    const char* direction;
    const char* preview;
    const char* fileName;
    bool showSender;
    std::optional<QString> expected;
    // The default lets the rows about plain messages leave this field out.
    std::optional<QString> decrypted = std::nullopt;  // this device's text of an encrypted message
  };
  // An outgoing message, spelled "out" or "outbound", starts with the "you" text; an incoming one
  // starts with the sender's trimmed name, and only when senders are shown. A deleted message
  // takes neither a sender nor its old text, and a text of blanks gives no preview at all. A kind
  // without a text of its own is called an attachment. A decrypted text of blanks falls back to
  // the encrypted label, and one given for a plain message is ignored.
  const Case cases[] = {
      {"gif", "outbound", "", nullptr, true, QString("app.messages_preview.you: app.msg3g.preview_gif")},
      {"text", "inbound", "Hi there", nullptr, false, QString("Hi there")},
      {"text", "inbound", "Hi there", nullptr, true, QString("Ann: Hi there")},
      {"text", "in", "  ", nullptr, true, std::nullopt},
      {"file", "inbound", "", "report.pdf", false, QString("app.messages_preview.kind.file: report.pdf")},
      {"photo", "inbound", "", nullptr, false, QString("app.messages_preview.kind.photo")},
      {"deleted", "inbound", "gone", nullptr, true, QString("app.messages_preview.deleted")},
      {"contact", "out", "Bob", nullptr, true,
       QString("app.messages_preview.you: app.messages_preview.kind.contact: Bob")},
      {"odd", "inbound", "", nullptr, false, QString("app.messages_preview.attachment")},
      // An encrypted message: the text this device holds, on one line; never the ciphertext.
      {"encrypted", "in", "Y2lwaGVydGV4dA==", nullptr, true, QString("Ann: app.messages_preview.kind.encrypted")},
      {"encrypted", "out", "", nullptr, true, QString("app.messages_preview.you: Secret hello"),
       QString(" Secret\n\n hello ")},
      {"encrypted", "in", "", nullptr, false, QString("app.messages_preview.kind.encrypted"), QString("  ")},
      {"text", "in", "Hi", nullptr, false, QString("Hi"), QString("not for a plain message")},
  };
  for (const Case& c : cases) {
    QJsonObject o{{"at", "2026-01-01T00:00:00Z"}, {"direction", c.direction}, {"id", "m"}, {"kind", c.kind},
                  {"preview", c.preview},         {"sender_name", " Ann "}};
    // Most rows have no file name, and the field is then left out of the JSON rather than sent
    // empty.
    if (c.fileName) o.insert("file_name", c.fileName);
    // The empty argument before the decrypted text is the user's own id, which matters only for
    // the member lines tested below.
    EXPECT_EQ(hubPreviewText(RoomLastMessage::fromJson(o), c.showSender, plainText, {}, c.decrypted), c.expected)
        << c.kind;
  }
  EXPECT_EQ(hubPreviewText(std::nullopt, true, plainText), std::nullopt);
}

TEST(HubRoomTexts, MemberLinesNameTheUserAsYou) {
  // The joining texts as the catalogue has them; every other key as plainText gives it.
  auto texts = [](const QString& key, const QMap<QString, QString>& args) {
    if (key == "app.chat_members.separator") return QString(", ");
    if (key == "app.chat.you") return QString("you");
    if (key == "app.chat_members.someone") return QString("someone");
    return plainText(key, args);
  };
  // Builds the line through its JSON parser, so the field names of the event, the actor and the
  // targets are checked along the way.
  auto line = [](const char* event, std::pair<const char*, const char*> actor,
                 std::vector<std::pair<const char*, const char*>> targets) {
    QJsonArray list;
    for (const auto& [id, name] : targets) list.append(QJsonObject{{"user_id", id}, {"name", name}});
    return MemberLine::fromJson(QJsonObject{
        {"event", event}, {"actor", QJsonObject{{"user_id", actor.first}, {"name", actor.second}}}, {"targets", list}});
  };
  struct Case {
    const char* name;
    MemberLine line;
    QString expected;
  };
  // Up to three targets are named and the rest are counted: of Bob, the user, a nameless one and
  // Dee, the text names "Bob, you, someone" and counts 1 more. The key depends on the user's part:
  // one key when the user acts, another when the user is the target, and a neutral one otherwise.
  // An event without a text of its own leaves just the actor's name.
  const Case cases[] = {
      {"added by another, four targets",
       line("added", {"u-ann", " Ann "}, {{"u-bob", "Bob"}, {"u-me", "Me"}, {"u-cy", ""}, {"u-dee", "Dee"}}),
       "app.chat_members.added actor=Ann names=app.chat_members.more count=1 names=Bob, you, someone"},
      {"added by me", line("added", {"u-me", "Me"}, {{"u-bob", "Bob"}}),
       "app.chat_members.added_by_you actor=Me names=Bob"},
      {"added me", line("added", {"u-ann", "Ann"}, {{"u-me", "Me"}}), "app.chat_members.added_you actor=Ann names=you"},
      {"removed by another", line("removed", {"u-ann", ""}, {{"u-bob", "Bob"}, {"u-cy", "Cy"}}),
       "app.chat_members.removed actor=someone names=Bob, Cy"},
      {"removed me", line("removed", {"u-ann", "Ann"}, {{"u-me", "Me"}}),
       "app.chat_members.removed_you actor=Ann names=you"},
      {"I joined", line("joined", {"u-me", "Me"}, {}), "app.chat_members.joined_you actor=Me names="},
      {"another left", line("left", {"u-ann", "Ann"}, {}), "app.chat_members.left actor=Ann names="},
      {"another event", line("renamed", {"u-ann", "Ann"}, {}), "Ann"},
  };
  for (const Case& c : cases) EXPECT_EQ(memberLineText(c.line, "u-me", texts), c.expected) << c.name;

  // As a row's preview: the line without a sender, and none when the line is missing.
  QJsonObject last{
      {"at", "2026-01-01T00:00:00Z"}, {"direction", "inbound"}, {"id", "m"}, {"kind", "member"}, {"preview", "x"},
      {"sender_name", "Ann"}};
  // The message does carry the preview "x", but for this kind it is not used in place of the
  // missing line.
  EXPECT_EQ(hubPreviewText(RoomLastMessage::fromJson(last), true, texts, "u-me"), std::nullopt);
  last.insert("member_line", line("added", {"u-ann", "Ann"}, {{"u-me", "Me"}}).toJson());
  // The sender is asked for and the message has one, yet the text does not start with "Ann: ",
  // because the line already names its actor.
  EXPECT_EQ(hubPreviewText(RoomLastMessage::fromJson(last), true, texts, "u-me"),
            QString("app.chat_members.added_you actor=Ann names=you"));
}

TEST(HubRoomTexts, TypingLineByRoomKindAndCount) {
  // With nobody typing there is no line at all, so a caller can fall back to the message preview.
  EXPECT_EQ(typingLine(false, {}, plainText), std::nullopt);
  // With the first argument true the text names nobody, even though a name is handed in.
  EXPECT_EQ(typingLine(true, {"Bob"}, plainText), QString("app.chat_wa.typing"));
  EXPECT_EQ(typingLine(false, {"Bob"}, plainText), QString("app.chat_ctl.typing_one name=Bob"));
  // From two people on, the text carries neither the names nor their number.
  EXPECT_EQ(typingLine(false, {"Bob", "Cy"}, plainText), QString("app.chat_ctl.typing_many"));
}

TEST(HubRoomTexts, DisplayTitle) {
  // Knows a single person, with blanks around the name to show that the title is trimmed; for any
  // other id it returns an empty name.
  auto names = [](const QString& id) { return id == "u-bob" ? QString(" Bob Jones ") : QString(); };
  QJsonObject general = room("g", "group", "").toJson();
  general.insert("system_channel", "general");
  // The channel's translated title applies only while its name is the default one. Once the flag
  // is false, the stored name "Room g" is shown.
  general.insert("name_is_default", true);
  EXPECT_EQ(roomDisplayTitle(ChatRoom::fromJson(general), names, plainText), "app.chat_x.system_general");
  general.insert("name_is_default", false);
  EXPECT_EQ(roomDisplayTitle(ChatRoom::fromJson(general), names, plainText), "Room g");
  QJsonObject unnamed = room("u", "group", "").toJson();
  unnamed.insert("name", "");
  EXPECT_EQ(roomDisplayTitle(ChatRoom::fromJson(unnamed), names, plainText), "app.chat.group");

  QJsonObject direct = room("d", "direct", "").toJson();
  // With its own name empty, a direct chat tries three sources in turn: the peer's name, then the
  // sender of the last message, then a general title. The steps below take them away one after the
  // other.
  direct.insert("name", "");
  direct.insert("peer_user_id", "u-bob");
  EXPECT_EQ(roomDisplayTitle(ChatRoom::fromJson(direct), names, plainText), "Bob Jones");
  // The lookup gives an empty name for this id, which makes the title fall through to the last
  // message's sender.
  direct.insert("peer_user_id", "u-unknown");
  direct.insert("last_message", QJsonObject{{"at", "2026-01-01T00:00:00Z"},
                                            {"direction", "inbound"},
                                            {"id", "m"},
                                            {"kind", "text"},
                                            {"preview", "x"},
                                            {"sender_name", "Carol"}});
  EXPECT_EQ(roomDisplayTitle(ChatRoom::fromJson(direct), names, plainText), "Carol");
  direct.remove("last_message");
  EXPECT_EQ(roomDisplayTitle(ChatRoom::fromJson(direct), names, plainText), "app.chat.direct");
}

// No flag is cleared between the steps, so each answer also proves that the newest flag outranks
// those set before it. From strongest to weakest: unauthorized, unreachable, route missing,
// forbidden, and plain failure when none is set. Setting the flags in another order would no
// longer show this ranking.
TEST(HubRoomTexts, TeamUnavailableReasons) {
  tarn::core::ApiFailure f;
  EXPECT_EQ(teamUnavailable(f), TeamUnavailable::failed);
  f.forbidden = true;
  EXPECT_EQ(teamUnavailable(f), TeamUnavailable::disabled);
  f.routeMissing = true;
  EXPECT_EQ(teamUnavailable(f), TeamUnavailable::needsUpdate);
  f.unreachable = true;
  EXPECT_EQ(teamUnavailable(f), TeamUnavailable::offline);
  f.unauthorized = true;
  EXPECT_EQ(teamUnavailable(f), TeamUnavailable::signedOut);
  EXPECT_EQ(teamUnavailableKey(TeamUnavailable::offline), "app.messages_head.team_offline");
}

}  // namespace
