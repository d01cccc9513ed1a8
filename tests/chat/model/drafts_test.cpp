// The open-rooms counter and the draft store: limits, order, the context rules, the delayed
// save, failed saves and the load that merges stored drafts under the ones typed meanwhile.
#include "app/chat/model/account_purgers.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/draft_store.h"
#include "app/chat/model/message_list.h"
#include "app/chat/model/open_rooms.h"
#include "app/platform/async/fake_clock.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tarn;
using namespace tarn::chat;
using platform::Millis;

TEST(OpenRooms, CountsViews) {
  const QString key = chatRoomKey(QStringLiteral("r-open"));
  EXPECT_FALSE(isRoomOpen(key));
  markRoomClosed(key);  // closing a closed room changes nothing
  EXPECT_FALSE(isRoomOpen(key));
  EXPECT_EQ(markRoomOpen(key), 1);
  EXPECT_EQ(markRoomOpen(key), 2);
  markRoomClosed(key);
  EXPECT_TRUE(isRoomOpen(key));
  markRoomClosed(key);
  EXPECT_FALSE(isRoomOpen(key));
  EXPECT_EQ(markRoomOpen(key), 1);
  markRoomClosed(key);
}

namespace {

ChatMessage message(const QString& id) {
  return ChatMessage::fromJson(QJsonObject{{QStringLiteral("body"), QStringLiteral("secret words")},
                                           {QStringLiteral("created_at"), QStringLiteral("2026-03-01T09:00:00Z")},
                                           {QStringLiteral("id"), id},
                                           {QStringLiteral("mentions"), QJsonArray()},
                                           {QStringLiteral("reactions"), QJsonArray()},
                                           {QStringLiteral("reply_count"), 0},
                                           {QStringLiteral("room_id"), QStringLiteral("r1")},
                                           {QStringLiteral("seq"), 3},
                                           {QStringLiteral("version"), 1}});
}

// Records the saves; can be told to fail the next one; serves a stored state to load.
struct Persistence {
  int saves = 0;
  bool failNext = false;
  QJsonObject drafts, contexts;
  StoredDrafts stored;

  DraftPersistence make() {
    return DraftPersistence{[this](QJsonObject d, QJsonObject c) { return save(std::move(d), std::move(c)); },
                            [this] { return load(); }};
  }
  QCoro::Task<void> save(QJsonObject d, QJsonObject c) {
    ++saves;
    if (std::exchange(failNext, false)) throw std::runtime_error("disk full");
    drafts = std::move(d);
    contexts = std::move(c);
    co_return;
  }
  QCoro::Task<StoredDrafts> load() { co_return stored; }
};

class Drafts : public ::testing::Test {
 protected:
  Drafts()
      : container_({draftPersistenceProvider.overrideWithValue(persistence_.make()),
                    chatTimersProvider.overrideWithValue(ChatTimers{&clock_, &clock_})}) {}
  DraftStore& store() { return container_.readNotifier(draftStoreProvider); }

  platform::FakeClock clock_;
  Persistence persistence_;
  platform::ProviderContainer container_;
};

QStringList keys(const DraftTexts& t) {
  QStringList out;
  for (const auto& e : t.entries) out.append(e.first);
  return out;
}

}  // namespace

TEST_F(Drafts, TextsAreCutKeptNewestLastAndAtMost200) {
  store().putDraft(QStringLiteral("a"), QString(20000, QLatin1Char('x')));
  EXPECT_EQ(store().draft(QStringLiteral("a")).size(), kMaxDraftLength);
  store().putDraft(QStringLiteral("b"), QStringLiteral("two"));
  store().putDraft(QStringLiteral("a"), QStringLiteral("again"));
  EXPECT_EQ(keys(store().state()), (QStringList{"b", "a"}));
  store().putDraft(QStringLiteral("b"), QString());  // empty: removed
  EXPECT_EQ(keys(store().state()), QStringList{"a"});
  for (int i = 0; i < 205; ++i) store().putDraft(QStringLiteral("k%1").arg(i), QStringLiteral("t"));
  EXPECT_EQ(store().state().entries.size(), kMaxDrafts);
  EXPECT_EQ(store().state().entries.first().first, QStringLiteral("k5"));
}

TEST_F(Drafts, ContextsFollowTheirRules) {
  const QMap<QString, QString> mentions{{QStringLiteral("@ann"), QStringLiteral("u1")}};
  struct Case {
    const char* name;
    std::optional<ChatMessage> reply;
    QString text;
    QMap<QString, QString> mentions;
    QStringList keys;
  };
  const Case cases[] = {
      {"reply and mentions", message(QStringLiteral("m1")), QStringLiteral("hi @ann"), mentions, {"mentions", "reply"}},
      {"reply to a local message", message(QStringLiteral("local:1")), QStringLiteral("hi"), {}, {}},
      {"mentions without text", std::nullopt, QString(), mentions, {}},
      {"nothing", std::nullopt, QStringLiteral("hi"), {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(draftContextFor(c.reply, c.text, c.mentions).keys(), c.keys) << c.name;
  EXPECT_EQ(ChatMessage::fromJson(
                draftContextFor(message(QStringLiteral("m1")), {}, {}).value(QStringLiteral("reply")).toObject()),
            message(QStringLiteral("m1")));
}

TEST_F(Drafts, ABurstOfChangesGivesOneSave600msAfterTheLast) {
  for (int i = 0; i < 10; ++i) {
    store().putContext(QStringLiteral("chat:r1"),
                       QJsonObject{{QStringLiteral("mentions"), QJsonObject{{"@a", QString::number(i)}}}});
    clock_.advance(Millis(50));
  }
  EXPECT_EQ(persistence_.saves, 0);
  clock_.advance(Millis(549));
  EXPECT_EQ(persistence_.saves, 0);
  clock_.advance(Millis(1));
  EXPECT_EQ(persistence_.saves, 1);
  EXPECT_EQ(persistence_.contexts.value(QStringLiteral("chat:r1")).toObject().value("mentions").toObject().value("@a"),
            QStringLiteral("9"));

  // The same context again schedules nothing; an empty one removes it and saves.
  store().putContext(QStringLiteral("chat:r1"), QJsonObject{{QStringLiteral("mentions"), QJsonObject{{"@a", "9"}}}});
  EXPECT_FALSE(store().dirty());
  clock_.advance(Millis(1000));
  EXPECT_EQ(persistence_.saves, 1);
  store().putContext(QStringLiteral("chat:r1"), {});
  EXPECT_FALSE(store().context(QStringLiteral("chat:r1")).has_value());
  clock_.advance(Millis(600));
  EXPECT_EQ(persistence_.saves, 2);
  EXPECT_TRUE(persistence_.contexts.isEmpty());
}

// The account's data going: the store's purge step drops every draft and context and writes the
// empty lists at once, also over a save still waiting; nothing is saved again after it.
TEST_F(Drafts, TheAccountsPurgeEmptiesTheStoreAndWritesItAtOnce) {
  store().putDraft(QStringLiteral("chat:r1"), QStringLiteral("not sent yet"));
  store().putContext(QStringLiteral("chat:r1"), QJsonObject{{QStringLiteral("mentions"), QJsonObject{{"@a", "u1"}}}});
  const std::shared_ptr<AccountDataPurgers> purgers = container_.read(accountDataPurgersProvider);
  ASSERT_EQ(purgers->size(), 1);
  QCoro::Task<void> running = purgers->runAll();
  ASSERT_TRUE(running.isReady());
  EXPECT_TRUE(store().state().entries.isEmpty());
  EXPECT_FALSE(store().context(QStringLiteral("chat:r1")).has_value());
  EXPECT_EQ(persistence_.saves, 1);
  EXPECT_TRUE(persistence_.drafts.isEmpty());
  EXPECT_TRUE(persistence_.contexts.isEmpty());
  clock_.advance(Millis(1000));
  EXPECT_EQ(persistence_.saves, 1);
}

TEST_F(Drafts, The201stContextDropsTheOldestAndAPutKeyBecomesNewest) {
  for (int i = 0; i < 201; ++i)
    store().putContext(QStringLiteral("k%1").arg(i), QJsonObject{{"mentions", QJsonObject{{"@a", "u"}}}});
  EXPECT_EQ(store().contexts().entries.size(), 200);
  EXPECT_FALSE(store().context(QStringLiteral("k0")).has_value());
  store().putContext(QStringLiteral("k1"), QJsonObject{{"mentions", QJsonObject{{"@b", "u"}}}});
  EXPECT_EQ(store().contexts().entries.last().first, QStringLiteral("k1"));
}

TEST_F(Drafts, AFailedSaveStaysDirtyForTheNextOne) {
  store().putDraft(QStringLiteral("chat:r1"), QStringLiteral("hello"));
  persistence_.failNext = true;
  clock_.advance(Millis(600));
  EXPECT_EQ(persistence_.saves, 1);
  EXPECT_TRUE(store().dirty());
  QCoro::waitFor(store().flush());
  EXPECT_EQ(persistence_.saves, 2);
  EXPECT_FALSE(store().dirty());
  EXPECT_EQ(persistence_.drafts.value(QStringLiteral("chat:r1")), QStringLiteral("hello"));
  QCoro::waitFor(store().flush());  // nothing changed: nothing written
  EXPECT_EQ(persistence_.saves, 2);
}

TEST_F(Drafts, LoadingKeepsWhatWasTypedAndSkipsDamagedEntries) {
  persistence_.stored.drafts =
      QJsonObject{{"chat:r1", "stored r1"}, {"chat:r2", "stored r2"}, {"chat:r3", "   "}, {"chat:r4", 5}};
  persistence_.stored.contexts =
      QJsonObject{{"chat:r1", QJsonObject{{"mentions", QJsonObject{{"@a", "u"}}}}}, {"chat:r2", "not an object"}};
  store().putDraft(QStringLiteral("chat:r1"), QStringLiteral("typed"));
  store().putContext(QStringLiteral("chat:r1"), QJsonObject{{"mentions", QJsonObject{{"@b", "u"}}}});
  EXPECT_FALSE(store().loaded().isSettled());
  QCoro::waitFor(store().load());
  EXPECT_TRUE(store().loaded().isSettled());
  EXPECT_EQ(store().draft(QStringLiteral("chat:r1")), QStringLiteral("typed"));
  EXPECT_EQ(store().draft(QStringLiteral("chat:r2")), QStringLiteral("stored r2"));
  EXPECT_EQ(keys(store().state()), (QStringList{"chat:r2", "chat:r1"}));
  EXPECT_EQ(store().context(QStringLiteral("chat:r1"))->value("mentions").toObject().keys(), QStringList{"@b"});
  EXPECT_FALSE(store().context(QStringLiteral("chat:r2")).has_value());

  // Damaged stored data as a whole is ignored.
  platform::FakeClock clock;
  Persistence broken;
  broken.stored.drafts = QJsonArray{1, 2};
  broken.stored.contexts = QStringLiteral("x");
  platform::ProviderContainer other({draftPersistenceProvider.overrideWithValue(broken.make()),
                                     chatTimersProvider.overrideWithValue(ChatTimers{&clock, &clock})});
  DraftStore& s = other.readNotifier(draftStoreProvider);
  QCoro::waitFor(s.load());
  EXPECT_TRUE(s.state().entries.isEmpty());
  EXPECT_TRUE(s.loaded().isSettled());
}
