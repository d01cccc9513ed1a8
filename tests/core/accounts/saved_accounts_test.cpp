#include "app/core/accounts/saved_accounts.h"

#include <gtest/gtest.h>

using tarn::core::AccountList;
using tarn::core::SavedAccount;

namespace {
AccountList listOf(std::initializer_list<const char*> ids) {
  AccountList list;
  for (const char* id : ids) list.accounts.append(SavedAccount{id, QStringLiteral("https://pbx.example"), {}, {}});
  return list;
}
}  // namespace

TEST(AccountList, DamagedEntriesAndUnknownActiveAreDropped) {
  const auto list = AccountList::fromJson(QStringLiteral(
      R"({"accounts":[{"id":"a1","s":"https://a","l":7},{"id":"","s":"x"},{"s":"y"}],"active":"a9","default":"a1"})"));
  ASSERT_EQ(list.accounts.size(), 1);
  EXPECT_EQ(list.accounts[0].id, "a1");
  EXPECT_EQ(list.accounts[0].login, "");  // a number is not a login
  EXPECT_FALSE(list.active.has_value());
  EXPECT_EQ(list.defaultId, QStringLiteral("a1"));
}

TEST(AccountList, TextThatIsNotAnObjectIsTheEmptyList) {
  for (const char* text : {"", "[1,2]", "not json", "\"text\"", R"({"accounts":{}})"}) {
    const auto list = AccountList::fromJson(QString::fromUtf8(text));
    EXPECT_TRUE(list.accounts.isEmpty()) << text;
    EXPECT_FALSE(list.active || list.defaultId) << text;
  }
  EXPECT_TRUE(AccountList::fromJson(std::nullopt).accounts.isEmpty());
}

TEST(AccountList, WritesMembersInTheFixedOrderAndOmitsEmptyFields) {
  AccountList list = listOf({"a1"}).upsert(SavedAccount{"a2", "https://b", "bob@example.com", "201"}).withActive("a2");
  EXPECT_EQ(
      list.toJson(),
      R"({"accounts":[{"id":"a1","s":"https://pbx.example"},{"id":"a2","s":"https://b","l":"bob@example.com","e":"201"}],"active":"a2","default":"a2"})");
  EXPECT_EQ(AccountList::fromJson(list.toJson()), list);
}

TEST(AccountList, NextIdSkipsTakenIds) {
  EXPECT_EQ(listOf({}).nextId(), "a1");
  EXPECT_EQ(listOf({"a1", "a3"}).nextId(), "a4");
  EXPECT_EQ(listOf({"a2"}).nextId(), "a3");
}

TEST(AccountList, RemovingTheActiveAccountMovesActiveAndDefaultToTheFirst) {
  AccountList list = listOf({"a1", "a2"}).withActive("a1", true);
  const AccountList after = list.remove("a1");
  EXPECT_EQ(after.active, QStringLiteral("a2"));
  EXPECT_EQ(after.defaultId, QStringLiteral("a2"));
  const AccountList none = after.remove("a2");
  EXPECT_FALSE(none.active || none.defaultId);
}

TEST(AccountList, UpsertReplacesInPlaceAndKeepsTheDefault) {
  AccountList list = listOf({"a1", "a2"});
  list.defaultId = QStringLiteral("a2");
  const AccountList after = list.upsert(list.accounts[0].withFields(QStringLiteral("https://new")));
  EXPECT_EQ(after.accounts[0].serverUrl, "https://new");
  EXPECT_EQ(after.accounts.size(), 2);
  EXPECT_EQ(after.defaultId, QStringLiteral("a2"));
  EXPECT_EQ(listOf({}).upsert(SavedAccount{"a1", "", "", ""}).defaultId, QStringLiteral("a1"));
}

TEST(AccountList, PreferredIdAndLimit) {
  AccountList list = listOf({"a1", "a2"});
  EXPECT_EQ(list.preferredId(), QStringLiteral("a1"));
  list.active = QStringLiteral("a2");
  EXPECT_EQ(list.preferredId(), QStringLiteral("a2"));
  list.defaultId = QStringLiteral("a1");
  EXPECT_EQ(list.preferredId(), QStringLiteral("a1"));
  EXPECT_TRUE(listOf({"a1", "a2", "a3", "a4", "a5", "a6", "a7"}).canAdd());
  EXPECT_FALSE(listOf({"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"}).canAdd());
}

TEST(AccountKeyPrefix, DeviceWideAndPerAccount) {
  EXPECT_EQ(tarn::core::accountKeyPrefix(std::nullopt) + "session", "velk.session");
  EXPECT_EQ(tarn::core::accountKeyPrefix(QStringLiteral("a3")) + "session", "velk.acct.a3.session");
}
