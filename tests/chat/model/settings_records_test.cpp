// Chat controls and limits with their fallbacks, the policy and settings records, the
// collaboration records and the sticker lists.
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_limits.h"
#include "app/chat/model/chat_settings.h"
#include "app/chat/model/collab_records.h"
#include "app/chat/model/room_admin_records.h"
#include "app/chat/model/stickers.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMap>
#include <QtCore/QSet>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>

using namespace tarn::chat;
using tarn::core::DecodeError;

namespace {

QJsonObject obj(const char* text) {
  QJsonParseError error;
  const QJsonObject o = QJsonDocument::fromJson(QByteArray(text), &error).object();
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
  return o;
}

const char* kMessage = R"({"body":"b","created_at":"2026-03-01T10:00:00Z","id":"m1","mentions":[],"reactions":[],
  "reply_count":0,"room_id":"r1","seq":1,"version":1})";
const char* kGif = R"({"height":10,"id":"g","provider":"giphy","url":"https://g.example/a","width":10})";

// Decodes `json` as R, writes it and reads it back; the error text when it fails.
template <class R>
std::string roundTrip(const QJsonObject& json, int keys) {
  try {
    const R r = R::fromJson(json);
    const QJsonObject written = r.toJson();
    if (written.size() != keys) return "wrote " + std::to_string(written.size()) + " keys";
    if (!(R::fromJson(written) == r)) return "did not read back the same";
    return {};
  } catch (const DecodeError& e) {
    return e.what();
  }
}

template <class R>
bool refuses(const QJsonObject& json) {
  try {
    R::fromJson(json);
    return false;
  } catch (const DecodeError&) {
    return true;
  }
}

QJsonObject with(QJsonObject o, const char* key, const QJsonValue& v) {
  o.insert(QLatin1String(key), v);
  return o;
}

}  // namespace

TEST(ChatRecordsOfSettingsAndCollaboration, ReadWriteAndRefuse) {
  const QJsonObject settings = obj(R"({"hide_link_previews":false,"out_of_office_message":"","quiet_hours":
      {"days":[1,2,3.0],"enabled":true,"end":"07:00","start":"22:00","time_zone":""},"quiet_now":false,
      "send_read_receipts":true,"version":3})");
  struct Case {
    const char* name;
    std::function<std::string()> roundTrips;
    std::function<bool()> refusesBadCopy;
  };
  const Case cases[] = {
      {"controls",
       [] {
         return roundTrip<ChatControls>(
             obj(R"({"link_previews":true,"mention_all":"admins","read_receipts":true,"urgent":"all"})"), 11);
       },
       [] { return refuses<ChatControls>(obj(R"({"link_previews":true,"mention_all":"a","read_receipts":true})")); }},
      {"limits",
       [] {
         return roundTrip<ChatLimits>(
             obj(R"({"e2e_enabled":true,"live_location":false,"max_video_bytes":1,"max_video_mb":2,"video_note_max_bytes":3,"video_note_max_mb":4,"video_note_max_seconds":5})"),
             7);
       },
       [] {
         return refuses<ChatLimits>(obj(
             R"({"e2e_enabled":true,"live_location":false,"max_video_mb":2,"video_note_max_bytes":3,"video_note_max_mb":4,"video_note_max_seconds":5})"));
       }},
      {"policy",
       [] { return roundTrip<ChatPolicy>(obj(R"({"channel_creators":"admins","delete_window_hours":24.9})"), 3); },
       [] {
         return refuses<ChatPolicy>(
             obj(R"({"channel_creator_roles":["a",1],"channel_creators":"x","delete_window_hours":1})"));
       }},
      {"message retention",
       [] {
         return roundTrip<MessageRetention>(
             obj(R"({"effective_days":30,"max_days":365,"may_change":true,"min_days":1,"on_hold":false,"source":"company"})"),
             7);
       },
       [] {
         return refuses<MessageRetention>(obj(
             R"({"effective_days":30,"max_days":365,"may_change":"yes","min_days":1,"on_hold":false,"source":"c"})"));
       }},
      {"room retention",
       [] { return roundTrip<RoomRetention>(obj(R"({"legal_hold":true,"retention_days":null})"), 2); },
       [] { return refuses<RoomRetention>(obj(R"({"retention_days":5})")); }},
      {"archive",
       [] { return roundTrip<ChatArchive>(obj(R"({"created_at_unix":1700000000,"name":"2024.zip","size":1024})"), 3); },
       [] { return refuses<ChatArchive>(obj(R"({"created_at_unix":"x","name":"n","size":1})")); }},
      {"personal settings", [settings] { return roundTrip<MyChatSettings>(settings, 7); },
       [settings] {
         return refuses<MyChatSettings>(
             with(settings, "quiet_hours", obj(R"({"days":[],"enabled":true,"end":"x","start":"y"})")));
       }},
      {"style profile",
       [] {
         return roundTrip<StyleProfile>(
             obj(R"({"opted_in":true,"profile_text":"brief","version":1,"built_at":"2026-01-01T00:00:00Z"})"), 6);
       },
       [] {
         return refuses<StyleProfile>(obj(R"({"opted_in":true,"profile_text":"t","version":1,"built_at":"soon"})"));
       }},
      {"block list", [] { return roundTrip<ChatBlockList>(obj(R"({"user_ids":["u1"]})"), 1); },
       [] { return refuses<ChatBlockList>(obj(R"({"user_ids":null})")); }},
      {"scheduled message",
       [] {
         return roundTrip<ScheduledMessage>(
             obj(R"({"body":"b","id":"s1","mention_ids":[],"room_id":"r1","send_at":"2026-03-02T08:00:00Z","status":"pending","version":1})"),
             10);
       },
       [] {
         return refuses<ScheduledMessage>(obj(
             R"({"body":"b","id":"s1","mention_ids":[],"room_id":"r1","send_at":"tomorrow","status":"pending","version":1})"));
       }},
      {"reminder",
       [] {
         return roundTrip<Reminder>(
             obj(R"({"id":"x","message_id":"m","remind_at":"2026-03-02T08:00:00Z","room_id":"r","version":2})"), 6);
       },
       [] { return refuses<Reminder>(obj(R"({"id":"x","message_id":"m","room_id":"r","version":2})")); }},
      {"thread list item",
       [] { return roundTrip<ThreadListItem>(with(obj(R"({"room_id":"r1","unread":2})"), "root", obj(kMessage)), 4); },
       [] {
         return refuses<ThreadListItem>(with(obj(R"({"room_id":"r1","unread":2})"), "root", obj(R"({"id":"m"})")));
       }},
      {"message ref",
       [] {
         return roundTrip<MessageRefItem>(
             with(obj(R"({"at":"2026-03-01T10:00:00Z","room_kind":"group","room_name":"Ops"})"), "message",
                  obj(kMessage)),
             4);
       },
       [] {
         return refuses<MessageRefItem>(obj(R"({"at":"2026-03-01T10:00:00Z","room_kind":"group","room_name":"Ops"})"));
       }},
      {"thread replies",
       [] {
         return roundTrip<ThreadReplies>(QJsonObject{{"items", QJsonArray{obj(kMessage)}}}, 1);
       },
       [] {
         return refuses<ThreadReplies>(QJsonObject{{"items", QJsonArray{1}}});
       }},
      {"read marker", [] { return roundTrip<ReadMarker>(QJsonObject{}, 1); },
       [] { return refuses<ReadMarker>(obj(R"({"seq":"1"})")); }},
      {"pins",
       [] {
         return roundTrip<PinList>(obj(R"({"items":[{"message_id":"m","pinned_at":"2026-03-01T10:00:00Z"}]})"), 1);
       },
       [] { return refuses<PinList>(obj(R"({"items":[{"message_id":"m"}]})")); }},
      {"directory",
       [] {
         return roundTrip<DirectoryList>(
             obj(R"({"items":[{"category":"c","description":"d","has_avatar":false,"joined":true,"member_count":3,"name":"n","name_is_default":false,"request_pending":false,"room_id":"r","room_type":"t","visibility":"public"}]})"),
             1);
       },
       [] { return refuses<DirectoryList>(obj(R"({"items":[{"category":"c"}]})")); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.roundTrips(), "") << c.name;
    EXPECT_TRUE(c.refusesBadCopy()) << c.name;
  }
  EXPECT_EQ(ChatPolicy::fromJson(obj(R"({"channel_creators":"admins","delete_window_hours":24.9})")).deleteWindowHours,
            24);
  EXPECT_EQ(MyChatSettings::fromJson(settings).quietHours.days, (QList<qint64>{1, 2, 3}));
  EXPECT_TRUE(ReadMarker{}.toJson().value("seq").isNull());
}

namespace {
struct LimitsCase {
  const char* name;
  std::optional<ChatLimits> limits;      // none: the request fails
  std::optional<ChatControls> controls;  // none: the request fails
  ChatMediaLimits expected;
};

QCoro::Task<ChatLimits> limitsOrFail(std::optional<ChatLimits> l) {
  if (!l) throw tarn::core::ApiFailure::unreachableOnly();
  co_return *l;
}
QCoro::Task<ChatControls> controlsOrFail(std::optional<ChatControls> c) {
  if (!c) throw DecodeError("ChatControls: \"urgent\" is missing");
  co_return *c;
}
}  // namespace

TEST(ChatMediaLimitsResolution, LimitsThenControlsThenDefaults) {
  const ChatControls bare =
      ChatControls::fromJson(obj(R"({"link_previews":true,"mention_all":"a","read_receipts":true,"urgent":"u"})"));
  const ChatControls rich = ChatControls::fromJson(obj(
      R"({"link_previews":true,"mention_all":"a","read_receipts":true,"urgent":"u","max_video_mb":250,"live_location":false,"e2e_enabled":true})"));
  const ChatLimits limits =
      ChatLimits::fromJson(obj(R"({"e2e_enabled":false,"live_location":true,"max_video_bytes":1000,
      "max_video_mb":1,"video_note_max_bytes":500,"video_note_max_mb":2,"video_note_max_seconds":30})"));
  const LimitsCase cases[] = {
      {"limits answer", limits, rich, ChatMediaLimits{1, 2, 30, true, 1000, 500, false}},
      {"bare controls", std::nullopt, bare,
       ChatMediaLimits{100, 20, 60, true, std::nullopt, std::nullopt, std::nullopt}},
      {"controls with values", std::nullopt, rich,
       ChatMediaLimits{250, 20, 60, false, std::nullopt, std::nullopt, true}},
      {"both fail", std::nullopt, std::nullopt, ChatMediaLimits{}},
  };
  for (const LimitsCase& c : cases) {
    const ChatMediaLimits got = QCoro::waitFor(
        resolveMediaLimits([l = c.limits] { return limitsOrFail(l); }, [k = c.controls] { return controlsOrFail(k); }));
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(Stickers, DefaultsLenientTimesAndOrder) {
  const QJsonObject gif = obj(kGif);
  EXPECT_EQ(MySticker::fromJson(QJsonObject{{"id", "s1"}, {"gif", gif}}).version, 1);
  EXPECT_EQ(MySticker::fromJson(QJsonObject{{"id", "s1"}, {"gif", gif}, {"version", 4.5}}).version, 4);
  EXPECT_THROW(MySticker::fromJson(QJsonObject{{"id", "s1"}}), DecodeError);
  EXPECT_THROW(MySticker::fromJson(QJsonObject{{"id", "s1"}, {"gif", QJsonArray()}}), DecodeError);
  const auto ref = [&](const char* id, const QJsonValue& at) {
    return StickerRef::fromJson(QJsonObject{{"id", id}, {"gif", gif}, {"favourite_at", at}});
  };
  QList<StickerRef> list{ref("undated", "not a time"), ref("old", "2026-01-01T00:00:00Z"), ref("number", 5),
                         ref("new", "2026-03-01T00:00:00Z")};
  EXPECT_FALSE(list[0].favouriteAt.has_value());
  sortNewestFirst(list, &StickerRef::favouriteAt);
  QStringList order;
  for (const StickerRef& s : list) order << s.id;
  EXPECT_EQ(order, (QStringList{"new", "old", "undated", "number"}));
}

TEST(RoomAdminRecords, WebhooksJoinRequestsAndNewRooms) {
  const QJsonObject hook = obj(R"({"created_at":"2026-03-01T10:00:00Z","direction":"incoming","enabled":true,"id":"w1",
      "name":"CI","rate_per_min":60,"room_id":"r1","version":1})");
  EXPECT_EQ(roundTrip<ChatWebhook>(hook, 17), "");
  QJsonObject noRate = hook;
  noRate.remove("rate_per_min");
  EXPECT_TRUE(refuses<ChatWebhook>(noRate));
  EXPECT_TRUE(refuses<JoinRequest>(
      obj(R"({"created_at":"2026-03-01T10:00:00Z","display_name":"Ann","status":"pending","user_id":"u1"})")));
  EXPECT_EQ(
      roundTrip<JoinRequestList>(
          obj(R"({"items":[{"created_at":"2026-03-01T10:00:00Z","display_name":"Ann","note":"","status":"pending","user_id":"u1"}]})"),
          1),
      "");

  EXPECT_EQ(CreateRoomRequest::direct("u-ann").toJson(),
            obj(R"({"category":null,"description":null,"join_requests":null,"kind":"direct","member_ids":null,
                "name":null,"room_type":null,"user_id":"u-ann","visibility":null})"));
  const QJsonObject group = CreateRoomRequest::group("Ops", {"u1", "u2"}, std::nullopt, "   ", true, false).toJson();
  EXPECT_TRUE(group.value("description").isNull());
  EXPECT_EQ(group.value("visibility").toString(), QStringLiteral("public"));
  EXPECT_EQ(group.value("member_ids").toArray().size(), 2);
  EXPECT_EQ(CanCreateRooms::fromJson(obj(R"({"can_create":true})")).canCreate, true);
  EXPECT_TRUE(refuses<CanCreateRooms>(obj(R"({"can_create":1})")));
}

TEST(LiveLocation, ActiveOnlyWhileRunningAndBeforeItsEnd) {
  const auto share = [](const char* state) {
    return LiveLocationShare::fromJson(QJsonObject{{"expires_at", "2026-03-01T11:00:00Z"},
                                                   {"message_id", "m"},
                                                   {"room_id", "r"},
                                                   {"session_id", "s"},
                                                   {"started_at", "2026-03-01T10:00:00Z"},
                                                   {"state", state},
                                                   {"user_id", "u"}});
  };
  const ChatTime before = *ChatTime::parse("2026-03-01T10:59:59.999999Z");
  const ChatTime end = *ChatTime::parse("2026-03-01T11:00:00Z");
  EXPECT_TRUE(isLiveLocationActiveAt(share("active"), before));
  EXPECT_FALSE(isLiveLocationActiveAt(share("active"), end));
  EXPECT_FALSE(isLiveLocationActiveAt(share("stopped"), before));
}

namespace {
// Sticker list pages by path: each call takes the next scripted body of that path.
struct StickerPages {
  QMap<QString, QList<QJsonValue>> bodies;
  QList<std::pair<QString, std::optional<QString>>> asked;
  QSet<QString> failing;

  StickerPageSource source() {
    return [this](QString path, std::optional<QString> cursor) { return page(std::move(path), std::move(cursor)); };
  }
  QCoro::Task<QJsonValue> page(QString path, std::optional<QString> cursor) {
    asked.append({path, cursor});
    if (failing.contains(path)) throw ChatError{};
    QList<QJsonValue>& left = bodies[path];
    co_return left.isEmpty() ? QJsonValue(QJsonObject{{"items", QJsonArray()}}) : left.takeFirst();
  }
};

QJsonObject stickerPage(QJsonArray items, const QJsonValue& next) {
  return QJsonObject{{"items", items}, {"next_cursor", next}};
}
}  // namespace

TEST(StickerLists, PagingRules) {
  StickerPages pages;
  const QJsonObject s1{{"id", "1"}};
  // An empty cursor asks once more; only null ends; non-objects are skipped.
  pages.bodies["/p"] = {stickerPage({s1, 5}, ""), stickerPage({s1}, QJsonValue::Null)};
  EXPECT_EQ(QCoro::waitFor(collectStickerItems(pages.source(), "/p")).size(), 2);
  ASSERT_EQ(pages.asked.size(), 2);
  EXPECT_EQ(pages.asked[1].second, QString(""));
  // A body that is a list ends the walk with what was collected.
  pages.bodies["/q"] = {stickerPage({s1}, "c2"), QJsonArray{s1}};
  EXPECT_EQ(QCoro::waitFor(collectStickerItems(pages.source(), "/q")).size(), 1);
  // Never an eleventh page.
  for (int i = 0; i < 12; ++i) pages.bodies["/r"].append(stickerPage({s1}, "more"));
  pages.asked.clear();
  EXPECT_EQ(QCoro::waitFor(collectStickerItems(pages.source(), "/r")).size(), 10);
  EXPECT_EQ(pages.asked.size(), 10);
}

TEST(StickerLists, LoadSortsAndAFailureStillMarksLoaded) {
  StickerPages pages;
  const QJsonObject gif = obj(kGif);
  const auto ref = [&](const char* id, const char* key, const QJsonValue& at) {
    return QJsonObject{{"id", id}, {"gif", gif}, {key, at}};
  };
  pages.bodies["/chat/stickers/favourites"] = {
      stickerPage({ref("f-old", "favourite_at", "2026-01-01T00:00:00Z"), ref("f-none", "favourite_at", "x"),
                   ref("f-new", "favourite_at", "2026-02-01T00:00:00Z")},
                  QJsonValue::Null)};
  pages.bodies["/chat/stickers/recent"] = {
      stickerPage({ref("r1", "last_sent_at", "2026-01-01T00:00:00Z")}, QJsonValue::Null)};
  pages.bodies["/chat/stickers/mine"] = {stickerPage(
      {QJsonObject{{"id", "m2"}, {"gif", gif}}, QJsonObject{{"id", "m1"}, {"gif", gif}}}, QJsonValue::Null)};
  tarn::platform::ProviderContainer c({stickerPageSourceProvider.overrideWithValue(pages.source())});
  QCoro::waitFor(c.readNotifier(stickersProvider).load());
  const StickersState s = c.read(stickersProvider);
  EXPECT_TRUE(s.loaded);
  QStringList favourites, mine;
  for (const StickerRef& r : s.favourites) favourites << r.id;
  for (const MySticker& m : s.mine) mine << m.id;
  EXPECT_EQ(favourites, (QStringList{"f-new", "f-old", "f-none"}));
  EXPECT_EQ(mine, (QStringList{"m2", "m1"}));  // the server's order

  pages.failing.insert("/chat/stickers/recent");
  pages.bodies["/chat/stickers/mine"] = {stickerPage({}, QJsonValue::Null)};
  QCoro::waitFor(c.readNotifier(stickersProvider).load());
  EXPECT_EQ(c.read(stickersProvider), s);  // lists kept, still loaded
}

TEST(StickerPicker, OpensOnTheRememberedChoiceWhereItCan) {
  using tarn::types::StickerSection;
  using tarn::types::StickerTab;
  struct Case {
    StickerPickerChoice remembered;
    bool gifs;
    StickerPickerChoice opened;
  };
  const Case cases[] = {
      {{}, true, {StickerTab::gifs, std::nullopt}},
      {{}, false, {StickerTab::stickers, std::nullopt}},
      {{StickerTab::stickers, StickerSection::giphy}, true, {StickerTab::stickers, StickerSection::giphy}},
      {{StickerTab::gifs, StickerSection::giphy}, false, {StickerTab::stickers, std::nullopt}},
      {{StickerTab::gifs, StickerSection::recent}, false, {StickerTab::stickers, StickerSection::recent}},
  };
  for (const Case& c : cases) EXPECT_EQ(pickerOpening(c.remembered, c.gifs), c.opened);
}
