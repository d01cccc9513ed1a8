// Actions on rooms against the stand-in server, with two signed-in sessions of the same user
// (two devices): the room list's actions, the directory and joining, search in a room, room
// administration, and whom a mention or a call reaches.
#include "app/ai/room/room_ai.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/public/chat_block_calls.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_directory_calls.h"
#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/chat_images.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/forwarding.h"
#include "app/chat/service/google_chat_service.h"
#include "app/chat/service/message_actions.h"
#include "app/chat/service/notification_reply.h"
#include "app/chat/service/room_directory_state.h"
#include "app/chat/service/room_list_actions.h"
#include "app/chat/service/share_delivery.h"
#include "app/chat/service/thread_state.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/chat/service/chat_actions_fixture.h"
#include "tests/chat/service/chat_session_support.h"

#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::chat::test::answering;
using tarn::chat::test::bodyOf;
using tarn::chat::test::ChatActionsOnServer;
using tarn::chat::test::kRoom;
using tarn::chat::test::loggedRequests;
using tarn::chat::test::loggedWrites;
using tarn::test::runTask;
using tarn::test::waitUntil;

// Drives room services through the phone session and checks each step in up to three places: the
// returned result, the request the server logged, and the laptop session's list, which must follow
// by itself. Most server tests first wait until the rooms are loaded, because a room looked up too
// early would be an empty optional. They clear the request log before the calls whose writes they
// count or read back with last(). The two MentionScope tests need no server and check plain
// functions on fixed names and texts.
TEST_F(ChatActionsOnServer, RoomListActionsChangeBothDevicesLists) {
  ASSERT_TRUE(waitUntil([&] { return phone->rooms().loaded && laptop->rooms().loaded; }));
  bothListening();
  // Plays the user's answer in the mute sheet. The callback reads it by reference at the time of
  // each call, so setting it before an apply() decides that call, and an empty value means the
  // sheet was closed without a choice.
  std::optional<MuteSheetResult> sheet;
  RoomListActions actions(RoomListActions::depsFrom(
      *phone->container, answering(true), [&sheet](ChatRoom, QDateTime) -> QCoro::Task<std::optional<MuteSheetResult>> {
        std::optional<MuteSheetResult> answer = sheet;  // co_return would move from the test's copy
        co_return answer;
      }));
  // Drops the requests made while the sessions loaded, so that the pin below is the only PUT in
  // the log.
  server.clearRequests();

  // Pin: only the pinned flag is set; the reply's room goes into the list.
  RoomActionResult r = runTask(actions.apply(*phone->room(kRoom), RoomAction::pin, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::changed);
  EXPECT_TRUE(phone->room(kRoom)->myPinnedAt);
  QList<QJsonObject> puts = loggedWrites(server, QStringLiteral("PUT"));
  ASSERT_EQ(puts.size(), 1);
  EXPECT_EQ(puts[0]["path"].toString(), QStringLiteral("/api/v1/chat/rooms/room-ops/prefs"));
  EXPECT_EQ(bodyOf(puts[0]), (QJsonObject{{"pinned", true}, {"archived", QJsonValue::Null}}));
  // The phone is checked at once because its list takes the reply, but the laptop hears of the
  // change later and has to be waited for.
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->myPinnedAt.has_value(); }));

  // Mute for a week, then unmute.
  sheet = MuteSheetResult{MuteChoice::week, std::nullopt, false};
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::mute, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::changed);
  EXPECT_TRUE(phone->room(kRoom)->myMuted);
  EXPECT_TRUE(phone->room(kRoom)->myMutedUntil);
  puts = loggedWrites(server, QStringLiteral("PUT"));
  // The week travels as the duration "1w" with no end time, and mentions_notify takes the false
  // from the sheet's last field.
  EXPECT_EQ(
      bodyOf(puts.last()),
      (QJsonObject{{"muted", true}, {"duration", "1w"}, {"mentions_notify", false}, {"until", QJsonValue::Null}}));
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->myMuted; }));
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::unmute, phone->me));
  EXPECT_FALSE(phone->room(kRoom)->myMuted);
  EXPECT_FALSE(phone->room(kRoom)->myMutedUntil);
  // Unmuting still names all four keys, with null for the three that have no value.
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("PUT")).last()),
            (QJsonObject{{"muted", false},
                         {"duration", QJsonValue::Null},
                         {"mentions_notify", QJsonValue::Null},
                         {"until", QJsonValue::Null}}));
  EXPECT_TRUE(waitUntil([&] { return !laptop->room(kRoom)->myMuted; }));

  // Until a chosen time: no duration, the end in UTC; the same answer again changes nothing.
  const QDateTime until = QDateTime::fromString("2031-06-02T09:30:00+02:00", Qt::ISODate);
  sheet = MuteSheetResult{MuteChoice::until, until, true};
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::mute, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::changed);
  // 09:30 at +02:00 is 07:30 UTC. The chosen time goes out in that form, and duration stays null
  // because an end time is given instead.
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("PUT")).last()),
            (QJsonObject{{"muted", true},
                         {"duration", QJsonValue::Null},
                         {"mentions_notify", true},
                         {"until", "2031-06-02T07:30:00.000Z"}}));
  ASSERT_TRUE(phone->room(kRoom)->myMutedUntil);
  // QDateTime compares moments, not their spelling, so this holds even if one side is in UTC and
  // the other at +02:00.
  EXPECT_EQ(phone->room(kRoom)->myMutedUntil->dateTime(), until);
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::mute, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::none);
  sheet.reset();  // dismissed
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::mute, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::none);
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::unmute, phone->me));
  // The outcome changed shows that the mute was still in force after the repeated and the
  // dismissed sheet.
  EXPECT_EQ(r.outcome, RoomOutcome::changed);

  // Clear: the counts go to 0 at once.
  ASSERT_GT(phone->room(kRoom)->unread, 0);
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::clear, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::cleared);
  EXPECT_EQ(phone->room(kRoom)->unread, 0);
  // Clearing keeps the room: delete_chat is false, and the laptop below still has the room, only
  // with nothing unread.
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()), (QJsonObject{{"delete_chat", false}}));
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->unread == 0; }));

  // Leave: gone from both lists.
  const QString dm = QStringLiteral("room-dm-ann");
  r = runTask(actions.apply(*phone->room(dm), RoomAction::leave, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::gone);
  EXPECT_FALSE(phone->room(dm));
  // Leaving is a DELETE on the user's own membership, so the path ends in the id passed as
  // phone->me. Without that id there is no path to build.
  EXPECT_EQ(loggedWrites(server, QStringLiteral("DELETE")).last()["path"].toString(),
            QStringLiteral("/api/v1/chat/rooms/room-dm-ann/members/u-demo"));
  EXPECT_TRUE(waitUntil([&] { return !laptop->room(dm); }));

  // Delete the chat: out of this user's list on both devices.
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::deleteChat, phone->me));
  // This step has to stay last on kRoom, since the earlier ones dereference phone->room(kRoom),
  // which is empty from here on.
  EXPECT_EQ(r.outcome, RoomOutcome::gone);
  EXPECT_FALSE(phone->room(kRoom));
  EXPECT_TRUE(waitUntil([&] { return !laptop->room(kRoom); }));
}

// Three ways to end with the outcome none and an unchanged list: the user declines, the own id is
// unknown, or the server refuses. The last two also carry an error, which tells them apart from a
// plain refusal by the user.
TEST_F(ChatActionsOnServer, RoomListActionsRefusedOrNotConfirmed) {
  ASSERT_TRUE(waitUntil([&] { return phone->rooms().loaded; }));
  // Every confirmation is answered with no. The mute sheet callback is left empty because no
  // action in this test is a mute.
  RoomListActions declining(RoomListActions::depsFrom(*phone->container, answering(false), {}));
  server.clearRequests();
  for (const RoomAction a : {RoomAction::clear, RoomAction::deleteChat, RoomAction::leave}) {
    // The room is looked up again in each round, so a declined action that removed it anyway would
    // break the next one. The printed number names the action that failed.
    const RoomActionResult r = runTask(declining.apply(*phone->room(kRoom), a, phone->me));
    EXPECT_EQ(r.outcome, RoomOutcome::none) << int(a);
  }
  // One check after the loop covers all three actions, as the log was cleared before the first.
  EXPECT_TRUE(loggedWrites(server).isEmpty());

  RoomListActions actions(RoomListActions::depsFrom(*phone->container, answering(true), {}));
  // An own id that is not known yet never reaches the server.
  RoomActionResult r = runTask(actions.apply(*phone->room(kRoom), RoomAction::leave, QString()));
  EXPECT_EQ(r.outcome, RoomOutcome::none);
  ASSERT_TRUE(r.error);
  EXPECT_TRUE(loggedWrites(server).isEmpty());
  EXPECT_TRUE(phone->room(kRoom));

  // A server error is handed back for the toast; the list stays.
  server.addFault(QJsonObject{{"method", "PUT"},
                              {"path", "/api/v1/chat/rooms/room-ops/prefs"},
                              {"mode", "fail"},
                              {"status", 403},
                              {"count", 1}});
  r = runTask(actions.apply(*phone->room(kRoom), RoomAction::archive, phone->me));
  EXPECT_EQ(r.outcome, RoomOutcome::none);
  // An ASSERT, because the next line dereferences the error, and a failed EXPECT would carry on
  // into an empty optional.
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->kind, ChatErrorKind::forbidden);
  EXPECT_FALSE(phone->room(kRoom)->myArchivedAt);
}

// A scope counts only as a whole word that starts with its own @, in any case. So an address with
// @ in the middle and a longer name such as @allison give nothing, and @all wins over @here even
// when it comes second.
TEST(MentionScope, AllBeforeHere) {
  EXPECT_EQ(mentionScopeOf(QStringLiteral("@all, lunch")), QStringLiteral("all"));
  EXPECT_EQ(mentionScopeOf(QStringLiteral("hi @here.")), QStringLiteral("here"));
  EXPECT_EQ(mentionScopeOf(QStringLiteral("@here and @all")), QStringLiteral("all"));
  EXPECT_EQ(mentionScopeOf(QStringLiteral("mail@all.example")), std::nullopt);
  EXPECT_EQ(mentionScopeOf(QStringLiteral("@allison")), std::nullopt);
  EXPECT_EQ(mentionScopeOf(QStringLiteral("@ALL now")), QStringLiteral("all"));
  EXPECT_EQ(mentionScopeOf(QStringLiteral("@Here!")), QStringLiteral("here"));
}

// Candidates keep the order of the member list, leave out the user, and match when the query
// starts the display name or one of its words.
TEST(MentionScope, CandidatesByTheStartOfANameOrWord) {
  QList<ChatMember> members;
  for (const char* name : {"Anna Berg", "Joan Andersen", "Diane", "Me Myself", "Bo", "Cy", "Di", "Ed", "Flo", "Gus"}) {
    ChatMember m;
    // The id is the first word in lower case: "Joan Andersen" becomes u-joan, and "Me Myself"
    // becomes u-me, the id passed below as the user's own.
    m.userId = QStringLiteral("u-") + QString::fromLatin1(name).section(u' ', 0, 0).toLower();
    m.displayName = QString::fromLatin1(name);
    members.append(m);
  }
  const auto ids = [&](const QString& query) {
    QStringList out;
    for (const ChatMember& m : mentionCandidates(members, query, QStringLiteral("u-me"))) out.append(m.userId);
    return out;
  };
  // "an" starts Anna and Andersen. Diane has it only in the middle and is left out.
  EXPECT_EQ(ids(QStringLiteral("an")), (QStringList{"u-anna", "u-joan"}));
  EXPECT_EQ(ids(QStringLiteral(" AN ")), (QStringList{"u-anna", "u-joan"}));
  // A query with a space is compared with the start of the whole name, not with single words.
  EXPECT_EQ(ids(QStringLiteral("anna b")), QStringList{"u-anna"});
  EXPECT_EQ(ids(QStringLiteral("my")), QStringList{});  // the user is never offered
  // Ten members without the user are nine, and the first six in list order remain, so Ed, Flo and
  // Gus drop out.
  EXPECT_EQ(ids({}), (QStringList{"u-anna", "u-joan", "u-diane", "u-bo", "u-cy", "u-di"}));  // at most 6

  struct Case {
    const char* query;
    bool allowed;
    QStringList scopes;
  };
  // Scopes match by their start in any case: "a" gives all, "HE" gives here, and an empty query
  // gives both. When the user is not allowed to use them, even the empty query gives none.
  for (const Case& c : {Case{"", true, {"all", "here"}}, Case{"a", true, {"all"}}, Case{"HE", true, {"here"}},
                        Case{"x", true, {}}, Case{"", false, {}}})
    EXPECT_EQ(scopeCandidates(QString::fromLatin1(c.query), c.allowed), c.scopes) << c.query << c.allowed;
}

TEST_F(ChatActionsOnServer, DirectoryJoinRequestAndWithdraw) {
  ASSERT_TRUE(waitUntil([&] { return phone->rooms().loaded && laptop->rooms().loaded; }));
  bothListening();
  // The pause after typing runs on this clock, so it ends only when the test advances it. The
  // requests themselves still take real time and are waited for.
  platform::FakeClock clock{QDateTime::currentDateTime()};
  RoomDirectoryState::Deps deps = RoomDirectoryState::depsFrom(*phone->container);
  deps.timers = &clock;
  QStringList opened;
  deps.openRoom = [&opened](const QString& id) { opened.append(id); };
  // Two levels of answer: an empty optional means the user cancelled, while a blank text means
  // they agreed without writing a note.
  std::optional<QString> note = QStringLiteral("   ");
  deps.askNote = [&note]() -> QCoro::Task<std::optional<QString>> { co_return note; };
  // The directory keeps a pointer to the clock and callbacks that refer to opened and note, so all
  // three are declared before it and outlive it.
  auto directory = RoomDirectoryState::create(std::move(deps));
  server.clearRequests();

  // Typing waits for a pause; a blank query sends no q.
  for (const char* typed : {" ", "  ", "   "}) {
    // The texts come 100 ms apart, too close together for the pause to end, so the three of them
    // must lead to a single GET.
    directory->setQuery(QString::fromLatin1(typed));
    clock.advance(std::chrono::milliseconds(100));
  }
  clock.advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(waitUntil([&] { return directory->rooms().has_value(); }));
  QList<QJsonObject> gets;
  for (const QJsonObject& r : loggedRequests(server, QStringLiteral("GET")))
    if (r["path"].toString() == u"/api/v1/chat/directory") gets.append(r);
  ASSERT_EQ(gets.size(), 1);
  EXPECT_EQ(gets[0]["query"].toString(), QStringLiteral("limit=100"));
  // Copies of the rows from the first load. They aren't refreshed later, which the checks after
  // the join request rely on.
  QHash<QString, DirectoryRoom> rows;
  for (const DirectoryRoom& r : *directory->rooms()) rows.insert(r.roomId, r);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(directory->actionFor(rows["room-town"]), DirectoryRowAction::join);
  EXPECT_EQ(directory->actionFor(rows["room-lab"]), DirectoryRowAction::requestJoin);

  // Joining a public room: into both devices' lists, and the directory hands the room over.
  ASSERT_FALSE(phone->room("room-town"));
  runTask(directory->join(rows["room-town"]));
  EXPECT_EQ(opened, QStringList{"room-town"});
  EXPECT_TRUE(phone->room("room-town"));
  EXPECT_TRUE(waitUntil([&] { return laptop->room("room-town").has_value(); }));

  // Asking to join with a blank note sends null; the row turns pending without a reload.
  runTask(directory->requestJoin(rows["room-lab"]));
  EXPECT_FALSE(directory->actionError());
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()), (QJsonObject{{"note", QJsonValue::Null}}));
  // The copied row still says that nothing is pending, so this answer has to come from what the
  // directory itself remembers of the request.
  EXPECT_EQ(directory->actionFor(rows["room-lab"]), DirectoryRowAction::cancelRequest);
  // A fresh load checks that the server also reports the request as pending, not only the local
  // state.
  runTask(directory->load());
  EXPECT_TRUE(std::any_of(directory->rooms()->cbegin(), directory->rooms()->cend(),
                          [](const DirectoryRoom& r) { return r.roomId == u"room-lab" && r.requestPending; }));
  runTask(directory->cancelRequest(rows["room-lab"]));
  EXPECT_EQ(directory->actionFor(rows["room-lab"]), DirectoryRowAction::requestJoin);
  EXPECT_EQ(loggedWrites(server, QStringLiteral("DELETE")).last()["path"].toString(),
            QStringLiteral("/api/v1/chat/rooms/room-lab/join-requests"));

  // A cancelled note sends nothing; joining a room that only takes requests is refused.
  note.reset();
  // The log isn't cleared here, so the count before the call is the baseline.
  const qsizetype writes = loggedWrites(server).size();
  runTask(directory->requestJoin(rows["room-lab"]));
  EXPECT_EQ(loggedWrites(server).size(), writes);
  runTask(directory->join(rows["room-lab"]));
  ASSERT_TRUE(directory->actionError());
  EXPECT_EQ(directory->actionError()->code, QStringLiteral("VELK-CHAT-JOIN-NOT-ALLOWED"));
  // The busy mark must be lifted after a failed join too, not only after a successful one.
  EXPECT_FALSE(directory->busyRoomId());
  directory->setQuery(QStringLiteral(" town "));
  clock.advance(std::chrono::milliseconds(300));
  // The old result had two rows, so a size of 1 shows that the answer to the new query is in. The
  // query matches although it was typed with spaces around it.
  ASSERT_TRUE(waitUntil([&] { return directory->rooms()->size() == 1; }));
  EXPECT_EQ(directory->rooms()->at(0).roomId, QStringLiteral("room-town"));
  EXPECT_TRUE(directory->rooms()->at(0).joined);
}

TEST_F(ChatActionsOnServer, SearchInOneRoomGoesByPagesOf30) {
  ASSERT_TRUE(waitUntil([&] { return phone->rooms().loaded; }));
  // In one room, by pages of 30.
  const ChatSearchPage first = runTask(
      phone->container->read(roomServiceProvider)->directory().searchChatMessages(QStringLiteral("message"), kRoom));
  EXPECT_EQ(first.items.size(), 30);
  // Without a cursor the second call would have nothing to continue from, so the test stops here.
  ASSERT_TRUE(first.nextCursor);
  const ChatSearchPage second = runTask(phone->container->read(roomServiceProvider)
                                            ->directory()
                                            .searchChatMessages(QStringLiteral("message"), kRoom, first.nextCursor));
  // The room has 39 hits: 30 on the first page and 9 on this one, which ends the list and so has
  // no cursor.
  EXPECT_EQ(second.items.size(), 9);
  EXPECT_FALSE(second.nextCursor);
}

// The steps build on one another: the member count goes from 3 to 4 and back, and ownership is
// handed over only after the steps done as owner.
TEST_F(ChatActionsOnServer, RoomAdministrationReachesTheOtherDevice) {
  ASSERT_TRUE(waitUntil([&] { return phone->rooms().loaded && laptop->rooms().loaded; }));
  bothListening();
  const std::shared_ptr<ChatRoomsService> rooms = phone->container->read(roomServiceProvider);
  server.clearRequests();

  // A rename sends every key of the patch, the others null.
  const ChatRoomDetail renamed = runTask(rooms->admin().renameRoom(kRoom, QStringLiteral("Ops at night")));
  EXPECT_EQ(renamed.room.name, QStringLiteral("Ops at night"));
  const QJsonObject patch = loggedWrites(server, QStringLiteral("PATCH")).last();
  EXPECT_EQ(bodyOf(patch), (QJsonObject{{"category", QJsonValue::Null},
                                        {"description", QJsonValue::Null},
                                        {"join_requests", QJsonValue::Null},
                                        {"name", "Ops at night"},
                                        {"visibility", QJsonValue::Null}}));
  // In HTTP, If-Match with * accepts any current version, so a rename needs no version loaded
  // beforehand. The mention policy below is stricter.
  EXPECT_EQ(patch["headers"].toObject()["if-match"].toString(), QStringLiteral("*"));
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->name == u"Ops at night"; }));

  // Members and roles.
  const ChatRoomDetail grown = runTask(rooms->admin().addRoomMembers(kRoom, {QStringLiteral("u-cat")}));
  EXPECT_EQ(grown.members.size(), 4);
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->memberCount == 4; }));
  const ChatRoomSummary promoted =
      runTask(rooms->admin().setMemberRole(kRoom, QStringLiteral("u-ann"), QStringLiteral("admin")));
  EXPECT_EQ(promoted.memberCount, 4);
  EXPECT_EQ(loggedWrites(server, QStringLiteral("PUT")).last()["path"].toString(),
            QStringLiteral("/api/v1/chat/rooms/room-ops/members/u-ann/role"));
  runTask(rooms->leaveRoom(kRoom, QStringLiteral("u-cat")));  // removing a member
  EXPECT_EQ(runTask(rooms->loadRoom(kRoom)).members.size(), 3);

  // Type and mention policy; the policy goes against the settings' version.
  EXPECT_EQ(runTask(rooms->admin().setRoomType(kRoom, QStringLiteral("announcement"))).roomType,
            QStringLiteral("announcement"));
  // Loaded after the type change, so that it is the version the policy request has to name.
  // Version 7, for example, would give the header "v7", quotes included.
  const qint64 version = runTask(rooms->loadRoom(kRoom)).room.version;
  EXPECT_EQ(runTask(rooms->admin().setMentionPolicy(kRoom, std::nullopt)), std::nullopt);
  const QJsonObject policy = loggedWrites(server, QStringLiteral("PUT")).last();
  EXPECT_EQ(policy["headers"].toObject()["if-match"].toString(), QStringLiteral("\"v%1\"").arg(version));
  EXPECT_EQ(bodyOf(policy), (QJsonObject{{"policy", QJsonValue::Null}}));
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->roomType == u"announcement"; }));

  // The photo: raw bytes, and the room says it has one.
  EXPECT_TRUE(runTask(rooms->admin().roomAvatar(kRoom)).isEmpty());  // none yet: 404, no error
  // The length is given explicitly, and the first byte, 0x89, is not valid text by itself, so a
  // detour through a string would damage the photo and fail the comparison.
  runTask(rooms->admin().uploadRoomAvatar(kRoom, QByteArray("\x89PNG-bytes", 10)));
  EXPECT_EQ(runTask(rooms->admin().roomAvatar(kRoom)), QByteArray("\x89PNG-bytes", 10));
  const QJsonObject avatar = loggedWrites(server, QStringLiteral("PUT")).last();
  EXPECT_EQ(avatar["path"].toString(), QStringLiteral("/api/v1/chat/rooms/room-ops/avatar"));
  // The log holds the body as base64, so it is decoded before being compared with the bytes sent.
  EXPECT_EQ(QByteArray::fromBase64(avatar["body_base64"].toString().toLatin1()), QByteArray("\x89PNG-bytes", 10));
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->hasAvatar == true; }));

  // Archiving, then handing the room over: the owner is an admin afterwards, and no longer
  // allowed what only owners and admins may do once demoted.
  EXPECT_TRUE(runTask(rooms->admin().setArchived(kRoom, true)).room.archivedAt);
  // The room is taken out of the archive again, so the handover below works on an active room.
  EXPECT_FALSE(runTask(rooms->admin().setArchived(kRoom, false)).room.archivedAt);
  const ChatRoomDetail handed = runTask(rooms->admin().transferOwner(kRoom, QStringLiteral("u-bob")));
  QHash<QString, QString> roles;
  // The reply lists the members with their new roles, so both sides of the handover can be read
  // from it without another load.
  for (const ChatMember& m : handed.members) roles.insert(m.userId, m.role);
  EXPECT_EQ(roles.value("u-bob"), QStringLiteral("owner"));
  EXPECT_EQ(roles.value("u-demo"), QStringLiteral("admin"));
  runTask(rooms->blocks().blockUser(QStringLiteral("u-bob")));
  runTask(rooms->blocks().unblockUser(QStringLiteral("u-bob")));
  EXPECT_EQ(loggedWrites(server, QStringLiteral("DELETE")).last()["path"].toString(),
            QStringLiteral("/api/v1/chat/blocks/u-bob"));

  // Refused: the server's code comes back as a ChatError.
  try {
    runTask(rooms->admin().renameRoom(QStringLiteral("room-dm-ann"), QStringLiteral("x")));
    ADD_FAILURE() << "a member renamed a room";
  } catch (const ChatError& e) {
    // Both are checked: code is the server's exact reason, kind the broader class it falls into.
    EXPECT_EQ(e.code, QStringLiteral("VELK-CHAT-NOT-ADMIN"));
    EXPECT_EQ(e.kind, ChatErrorKind::forbidden);
  }
}

TEST_F(ChatActionsOnServer, MentionCandidatesAndRoomCalls) {
  ASSERT_TRUE(waitUntil([&] { return phone->rooms().loaded && laptop->rooms().loaded; }));
  bothListening();
  const std::shared_ptr<ChatCollabService> collab = phone->container->read(collabServiceProvider);
  server.clearRequests();
  const MentionCandidates candidates = runTask(collab->mentionCandidates(kRoom));
  EXPECT_TRUE(candidates.allAllowed);
  QStringList names;
  for (const MentionCandidate& m : candidates.members) names.append(m.displayName);
  // The room has three members, and the user is not among the candidates, which leaves Ann and
  // Bob.
  EXPECT_EQ(names, (QStringList{"Ann", "Bob"}));
  // Found by its path: the rooms the two devices listen to may ask for their pages meanwhile.
  QStringList mentionQueries;
  for (const QJsonObject& req : loggedRequests(server, QStringLiteral("GET")))
    if (req["path"].toString().endsWith("/mention-candidates")) mentionQueries.append(req["query"].toString());
  // An empty query is still sent as q= here, unlike in the directory, where a blank one is left
  // out.
  EXPECT_EQ(mentionQueries, QStringList{"q=&limit=8"});

  const CallTargets targets = runTask(phone->container->read(roomServiceProvider)->getCallTargets(kRoom));
  // As with mentions, only the other two members are targets, not the caller.
  EXPECT_EQ(targets.members.size(), 2);
  ASSERT_TRUE(targets.conference);
  EXPECT_EQ(targets.conference->name, QStringLiteral("Ops"));

  // A call from the room: the other device's list shows the room's running call.
  const ChatCall call = runTask(collab->startRoomCall(kRoom, true));
  EXPECT_TRUE(call.video);
  EXPECT_EQ(bodyOf(loggedWrites(server, QStringLiteral("POST")).last()), (QJsonObject{{"video", true}}));
  EXPECT_EQ(runTask(collab->getChatCall(call.id)).id, call.id);
  // Comparing with this call's own id makes sure the laptop shows the call just started and not
  // some other one.
  EXPECT_TRUE(waitUntil([&] { return laptop->room(kRoom)->activeCallId == call.id; }));
}
