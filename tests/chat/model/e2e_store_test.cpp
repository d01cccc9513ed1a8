// The relay inbox records, which welcomes are joined and which items acknowledged, and the
// in-memory state store.
#include "app/chat/model/e2e_store.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace tarn::chat;

namespace {
QJsonObject itemJson(const char* kind = "welcome") {
  return QJsonObject{{"created_at", "2026-03-01T10:00:00.123456Z"},
                     {"id", "i1"},
                     {"kind", kind},
                     {"payload_base64", QString::fromLatin1(QByteArray("welcome bytes").toBase64())},
                     {"room_id", "r1"},
                     {"sender_device_id", "d-ann"}};
}
}  // namespace

TEST(E2eInbox, Records) {
  const E2eInboxItem item = E2eInboxItem::fromJson(itemJson());
  EXPECT_EQ(item.payload(), QByteArray("welcome bytes"));
  EXPECT_EQ(E2eInboxItem::fromJson(item.toJson()), item);
  EXPECT_EQ(item.toJson().value("created_at").toString(), QStringLiteral("2026-03-01T10:00:00.123456Z"));
  QJsonObject badPayload = itemJson();
  badPayload.insert("payload_base64", "not*base64");
  EXPECT_FALSE(E2eInboxItem::fromJson(badPayload).payload().has_value());
  EXPECT_THROW(E2eInboxPage::fromJson(QJsonObject{}), tarn::core::DecodeError);
  EXPECT_THROW(E2eInboxPage::fromJson(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "x"}}}}}),
               tarn::core::DecodeError);
  EXPECT_EQ(E2eInboxPage::fromJson(QJsonObject{{"items", QJsonArray{itemJson("rekey")}}}).items.size(), 1);
  const E2eInboxAck ack{{"a", "b"}};
  EXPECT_EQ(ack.toJson(), (QJsonObject{{"ids", QJsonArray{"a", "b"}}}));
}

TEST(E2eInbox, AWelcomeIsJoinedOnlyFromAMembersDeviceForTheRoomsGroup) {
  const QHash<QString, QString> devices{{"d-ann", "ann"}, {"d-eve", "eve"}};
  const QSet<QString> members{"ann", "bob"};
  const QByteArray group("group-1");
  struct Case {
    const char* name;
    QJsonObject item;
    QByteArray welcomeGroup;
    std::optional<QByteArray> roomGroup;
    bool admitted;
  };
  QJsonObject fromEve = itemJson();
  fromEve.insert("sender_device_id", "d-eve");
  QJsonObject unknownDevice = itemJson();
  unknownDevice.insert("sender_device_id", "d-zed");
  const Case cases[] = {
      {"member's device, the room's group", itemJson(), group, group, true},
      {"member's device, the room names no group yet", itemJson(), group, std::nullopt, true},
      {"another group", itemJson(), QByteArray("group-2"), group, false},
      {"a device of someone not in the room", fromEve, group, group, false},
      {"an unknown device", unknownDevice, group, group, false},
      {"a commit is no welcome", itemJson("commit"), group, group, false},
      {"no group read from the welcome", itemJson(), QByteArray(), std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(welcomeAdmissible(E2eInboxItem::fromJson(c.item), devices, members, c.welcomeGroup, c.roomGroup),
              c.admitted)
        << c.name;
  }
}

TEST(E2eInbox, FailedItemsAreKeptForARetry) {
  EXPECT_EQ(idsToAcknowledge({{"a", InboxOutcome::processed},
                              {"b", InboxOutcome::failed},
                              {"c", InboxOutcome::refused},
                              {"d", InboxOutcome::skipped}}),
            (QStringList{"a", "c", "d"}));
}

TEST(E2eStateStoreMemory, KeepsCopies) {
  MemoryE2eStateStore store;
  EXPECT_FALSE(QCoro::waitFor(store.loadState()).has_value());
  EXPECT_TRUE(QCoro::waitFor(store.loadPlaintexts("r1")).isEmpty());
  QJsonObject state{{"v", 1}, {"rooms", QJsonObject{{"r1", "Z3JvdXA="}}}};
  QCoro::waitFor(store.saveState(state));
  state.insert("v", 2);  // the caller's later change is not the store's
  EXPECT_EQ(QCoro::waitFor(store.loadState())->value("v").toInt(), 1);
  QCoro::waitFor(store.savePlaintexts("r1", {{"m1", "hello"}}));
  EXPECT_EQ(QCoro::waitFor(store.loadPlaintexts("r1")).value("m1"), QStringLiteral("hello"));
  EXPECT_TRUE(QCoro::waitFor(store.loadPlaintexts("r2")).isEmpty());
}
