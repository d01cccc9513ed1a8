// The hub's state over sources that fail: notices per source, the all-failed view, the
// filters that fall back while their source is hidden, and the kept choices of a new instance;
// the room shown beside the list once the user no longer has it.
#include "app/chat/hub/hub_navigation.h"
#include "app/chat/hub/hub_routes.h"
#include "app/chat/hub/hub_source_status.h"
#include "app/chat/hub/messages_hub_state.h"
#include "app/chat/hub/room_list_actions.h"
#include "app/chat/model/chat_events.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::hub;
using tarn::test::waitUntil;

namespace {

HubSourceList failedWith(core::ApiFailure f) {
  HubSourceList l;
  l.loaded = true;
  l.failure = f;
  return l;
}

QCoro::Task<ChatRoomPage> failingPage(core::ApiFailure f) {
  co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  throw f;
}

// Nothing listens there: the colleague names the hub asks for fail at once.
platform::Override noServer(std::shared_ptr<platform::HttpClient> http = std::make_shared<platform::HttpClient>()) {
  return core::apiClientProvider.overrideWithValue(
      std::make_shared<core::ApiClient>(std::move(http), QString("http://127.0.0.1:9")));
}

// A refusal still on its way when the case ends would leave its request waiting past the end of
// the program (the reply goes unanswered with the network manager): cancelled and run out here.
void endRequests(platform::HttpClient& http) {
  http.close(true);
  tarn::test::drainEvents();
}

// No events socket: the in-process feed.
platform::Override localFeed() {
  return chatEventFeedProvider.overrideWithValue(
      std::static_pointer_cast<ChatEventFeed>(std::make_shared<LocalChatEventFeed>()));
}

QStringList noticeKeys(const MessagesHubState& hub) {
  QStringList out;
  for (const HubNotice& n : hub.sources()->notices().items()) out.append(n.source + ":" + n.key + ":" + n.action);
  return out;
}

struct Case {
  const char* name;
  core::ApiFailure rooms;
  bool offlineSms;
  QStringList notices;
  bool allFailed;
  bool appOffline = false;
};

TEST(HubState, SourceFailures) {
  core::ApiFailure forbidden;
  forbidden.forbidden = true;
  core::ApiFailure outdated;
  outdated.routeMissing = true;
  const Case cases[] = {
      {"all fail",
       core::ApiFailure::unreachableOnly(),
       true,
       {"sms:app.messages.unavailable.texts:retry", "team:app.messages_head.team_offline:retry"},
       true},
      {"chat turned off", forbidden, true, {"sms:app.messages.unavailable.texts:retry"}, true},
      {"signed out",
       core::ApiFailure::unauthorizedOnly(),
       false,
       {"team:app.messages_head.team_signed_out:signIn"},
       true},
      {"old server", outdated, false, {"team:app.messages_head.team_needs_update:"}, true},
      // While the app says it is offline, failures that are only "unreachable" leave the word to
      // the app's banner; any other failure keeps every notice.
      {"offline, all unreachable", core::ApiFailure::unreachableOnly(), true, {}, true, true},
      {"offline, chat signed out",
       core::ApiFailure::unauthorizedOnly(),
       true,
       {"sms:app.messages.unavailable.texts:retry", "team:app.messages_head.team_signed_out:signIn"},
       true,
       true},
  };
  for (const Case& c : cases) {
    // SMS fails while offline, or is hidden; the inbox is hidden in every case.
    HubSourceList sms = c.offlineSms ? failedWith(core::ApiFailure::unreachableOnly()) : failedWith(forbidden);
    const auto http = std::make_shared<platform::HttpClient>();
    platform::ProviderContainer container(
        {noServer(http), localFeed(), chatAvailableProvider.overrideWithValue(true),
         hubSettingsWriteProvider.overrideWithValue(false),
         chatRoomPageSourceProvider.overrideWithValue(
             ChatRoomPageSource([f = c.rooms](std::optional<QString>) { return failingPage(f); })),
         hubSmsListProvider.overrideWithValue(sms), hubInboxListProvider.overrideWithValue(failedWith(forbidden))});
    MessagesHubState hub;
    hub.setContainer(&container);
    hub.sources()->setOffline(c.appOffline);
    hub.start();
    ASSERT_TRUE(waitUntil([&] { return !hub.sources()->loading(); })) << c.name;
    ASSERT_TRUE(waitUntil([&] { return container.read(chatRoomsProvider).error.has_value(); })) << c.name;
    EXPECT_EQ(noticeKeys(hub), c.notices) << c.name;
    // An SMS list that failed offline still shows (with its notice); a refused one is hidden.
    EXPECT_TRUE(tarn::test::waitFor(QStringLiteral("the sources' availability"), [&] {
      return container.read(hubSourceAvailabilityProvider).value("sms", !c.offlineSms) == c.offlineSms &&
             container.read(hubSourceAvailabilityProvider).value("customer", true) == false;
    })) << c.name;
    // The list built again with the failures as they were leaves the notices' rows alone (their
    // banners and a focused Retry stay).
    QSignalSpy removed(hub.sources()->noticesObject(), SIGNAL(rowsRemoved(QModelIndex, int, int)));
    QSignalSpy reset(hub.sources()->noticesObject(), SIGNAL(modelReset()));
    hub.setQuery("z");
    hub.setQuery("");
    EXPECT_EQ(removed.count() + reset.count(), 0) << c.name;
    EXPECT_EQ(noticeKeys(hub), c.notices) << c.name;
    EXPECT_EQ(hub.sources()->allFailed(), c.allFailed) << c.name;
    EXPECT_FALSE(hub.sources()->showCustomers()) << c.name;
    endRequests(*http);
  }
}

TEST(HubState, HiddenSourcesFilterFallbackAndKeptChoices) {
  core::ApiFailure forbidden;
  forbidden.forbidden = true;
  platform::ProviderContainer container({noServer(), localFeed(), chatAvailableProvider.overrideWithValue(true),
                                         hubSettingsWriteProvider.overrideWithValue(false),
                                         chatRoomPageSourceProvider.overrideWithValue(ChatRoomPageSource(
                                             [forbidden](std::optional<QString>) { return failingPage(forbidden); }))});
  {
    MessagesHubState hub;
    hub.setContainer(&container);
    hub.start();
    ASSERT_TRUE(waitUntil([&] { return container.read(chatRoomsProvider).error.has_value(); }));
    // The chat source is hidden: its filters show as all; the texts note shows with texts.
    hub.setFilter("groups");
    EXPECT_EQ(hub.filter(), "groups");
    EXPECT_EQ(hub.effectiveFilterName(), "all");
    EXPECT_FALSE(hub.sources()->chatAvailable());
    // The run hears which sources show: none of the three here.
    const HubSourceAvailability none{{"sms", false}, {"customer", false}, {"team", false}};
    ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the sources' availability"),
                                    [&] { return container.read(hubSourceAvailabilityProvider) == none; }));
    hub.setFilter("texts");
    EXPECT_TRUE(hub.sources()->textsNote());
    EXPECT_FALSE(hub.sources()->textsAvailable());
    hub.setQuery("ops");
    hub.openArchived();
    hub.navigation()->openRoomSheet("mute", "r1");
  }
  // A new instance (the home screen laid out anew) starts from the kept choices.
  MessagesHubState again;
  again.setContainer(&container);
  again.start();
  EXPECT_EQ(again.filter(), "texts");
  EXPECT_EQ(again.query(), "ops");
  EXPECT_TRUE(again.archivedOpen());
  EXPECT_EQ(again.navigation()->sheet(), "mute");
  EXPECT_EQ(again.navigation()->sheetRoomId(), "r1");
  EXPECT_EQ(again.emptyKey(), "app.messages.empty_search");
  // The colleague names the new instance asks for may still be on their way.
  platform::endRequestsInFlight();
}

}  // namespace

TEST(HubState, ArchivesOnlyWithTheSettingsPermissionAndTheMenuPages) {
  for (const bool allowed : {false, true}) {
    const auto http = std::make_shared<platform::HttpClient>();
    platform::ProviderContainer container(
        {noServer(http), localFeed(), chatAvailableProvider.overrideWithValue(true),
         hubSettingsWriteProvider.overrideWithValue(allowed),
         chatRoomPageSourceProvider.overrideWithValue(ChatRoomPageSource(
             [](std::optional<QString>) { return failingPage(core::ApiFailure::unreachableOnly()); }))});
    MessagesHubState hub;
    hub.setContainer(&container);
    hub.start();
    EXPECT_EQ(hub.showArchives(), allowed);
    // The list's first load ends inside the case, not suspended past the program's end.
    EXPECT_TRUE(waitUntil([&] { return container.read(chatRoomsProvider).error.has_value(); }));
    endRequests(*http);
  }
  EXPECT_EQ(HubRoutes::menuRoute("blocked"), "/chat-admin/blocked");
  EXPECT_EQ(HubRoutes::menuRoute("settings"), "/settings/chat");
  EXPECT_EQ(HubRoutes::menuRoute("archives"), "/chat-admin/archives");
  EXPECT_EQ(HubRoutes::menuRoute("browse"), "");
}

namespace {

ChatRoom listedRoom(const QString& id) {
  return ChatRoom::fromJson(QJsonObject{{"id", id},
                                        {"kind", "group"},
                                        {"name", "Room " + id},
                                        {"room_type", "group"},
                                        {"activity_at", "2026-01-01T00:00:00Z"},
                                        {"created_at", "2025-01-01T00:00:00Z"},
                                        {"can_manage", false},
                                        {"can_post", true},
                                        {"legal_hold", false},
                                        {"member_count", 2},
                                        {"last_seq", 5},
                                        {"my_last_read_seq", 5},
                                        {"unread", 0},
                                        {"my_muted", false},
                                        {"my_role", "member"},
                                        {"version", 1}});
}

QCoro::Task<ChatRoomPage> pageOf(QStringList ids, int* served = nullptr) {
  co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  if (served) ++*served;
  ChatRoomPage page;
  for (const QString& id : ids) page.rooms.append(listedRoom(id));
  co_return page;
}

}  // namespace

TEST(HubState, RoomsGoneFromTheList) {
  struct GoneCase {
    const char* name;
    ListedRooms before;
    ListedRooms after;
    QStringList gone;
  };
  const QList<GoneCase> cases{
      {"taken out", {{"a", "b", "c"}, false}, {{"b"}, false}, {"a", "c"}},
      {"put in", {{"a"}, false}, {{"a", "b"}, false}, {}},
      {"taken out while a reload runs", {{"a", "b"}, true}, {{"b"}, true}, {"a"}},
      {"a reload's first page lands", {{"a", "b"}, true}, {{"b"}, false}, {}},
      {"signed out", {{"a"}, false}, {{}, false}, {"a"}},
      {"nothing before", {{}, false}, {{"a"}, false}, {}},
  };
  for (const GoneCase& c : cases) EXPECT_EQ(roomsGone(c.before, c.after), c.gone) << c.name;
}

// The room shown beside the list closes once the user no longer has it, and only then.
TEST(HubState, OpenRoomGoneClosesItsPane) {
  int loads = 0;
  int served = 0;
  platform::ProviderContainer container(
      {noServer(), localFeed(), chatAvailableProvider.overrideWithValue(true),
       hubSettingsWriteProvider.overrideWithValue(false),
       chatRoomPageSourceProvider.overrideWithValue(ChatRoomPageSource([&loads, &served](std::optional<QString>) {
         // The second first page lacks r3 (it moved to a later page).
         return pageOf(++loads == 1 ? QStringList{"r1", "r2", "r3"} : QStringList{"r1", "r2"}, &served);
       }))});
  MessagesHubState hub;
  hub.setContainer(&container);
  hub.start();
  ASSERT_TRUE(waitUntil([&] { return container.read(chatRoomsProvider).rooms.size() == 3; }));
  QSignalSpy gone(&hub, &MessagesHubState::openRoomGone);
  auto& rooms = container.readNotifier(chatRoomsProvider);

  hub.navigation()->setOpenRoom("r3", "Room r3");
  rooms.reload();
  ASSERT_TRUE(waitUntil([&] { return !container.read(chatRoomsProvider).reloading; }));
  EXPECT_EQ(container.read(chatRoomsProvider).indexOf("r3"), -1);
  EXPECT_EQ(gone.count(), 0);
  EXPECT_EQ(hub.navigation()->openRoomId(), "r3");

  hub.navigation()->setOpenRoom("r1", "Room r1");
  rooms.removeRoom("r2");
  EXPECT_EQ(gone.count(), 0);
  EXPECT_EQ(hub.navigation()->openRoomId(), "r1");

  // Left here, deleted elsewhere or by a room event: every way out goes through the list.
  rooms.onChatEvent(ChatStreamItem::event(QStringLiteral("chat.room_updated"),
                                          QJsonObject{{"room_id", "r1"}, {"change", "deleted"}}));
  ASSERT_EQ(gone.count(), 1);
  EXPECT_EQ(gone.first().first().toString(), "r1");
  EXPECT_EQ(hub.navigation()->openRoomId(), "");
  EXPECT_EQ(hub.navigation()->openRoomTitle(), "");
  // The event's refresh of the list ends before the list does.
  EXPECT_TRUE(waitUntil([&] { return served == loads; }));
}
