// The last received push: its stored form read and written, the one load of the stored copy,
// and the refresh that judges the last push by it.
#include "app/notify/public/last_push.h"

#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::notify;
using tarn::platform::ProviderContainer;

namespace {

// Zero and negative values are valid here too; the cases below use 0 and -5.
QDateTime utcMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

}  // namespace

TEST(LastPush, TheStoredFormReadsOnlyWhatItMayHold) {
  // Exactly the longest kind accepted. The refused case appends one more k to reach 33.
  const QString k32(32, u'k');
  struct Case {
    const char* what;
    QString text;
    std::optional<LastPushRecord> expected;
  };
  // A bad time or kind refuses the whole record, but a call id of the wrong type only loses the
  // id. The last accepted time is 100,000,000 days of 86,400,000 ms each, and one millisecond more
  // is refused. Both numbers lie below 2^53, so a JSON number held as a double still tells them
  // apart.
  const Case cases[] = {
      {"with a call id", R"({"t":1700000000123,"k":"call","c":"c-1"})",
       LastPushRecord{utcMs(1700000000123), "call", "c-1", {}, {}}},
      {"without one", R"({"t":0,"k":"message"})", LastPushRecord{utcMs(0), "message", {}, {}, {}}},
      {"a call id that is no text", R"({"t":5,"k":"call","c":5})", LastPushRecord{utcMs(5), "call", {}, {}, {}}},
      {"a kind of 32 characters", QString(R"({"t":-5,"k":"%1"})").arg(k32), LastPushRecord{utcMs(-5), k32, {}, {}, {}}},
      {"the end of the date range", R"({"t":8640000000000000,"k":"call"})",
       LastPushRecord{utcMs(8640000000000000), "call", {}, {}, {}}},
      {"a kind of 33 characters", QString(R"({"t":1,"k":"%1k"})").arg(k32), std::nullopt},
      {"an empty kind", R"({"t":1,"k":""})", std::nullopt},
      {"a kind that is no text", R"({"t":1,"k":7})", std::nullopt},
      {"a time as text", R"({"t":"1700000000123","k":"call"})", std::nullopt},
      {"a time with a fraction", R"({"t":1.5,"k":"call"})", std::nullopt},
      {"a time past the date range", R"({"t":8640000000000001,"k":"call"})", std::nullopt},
      {"no time", R"({"k":"call"})", std::nullopt},
      {"a list", R"([{"t":1,"k":"call"}])", std::nullopt},
      {"not JSON", "t=1;k=call", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lastPushRecordFromText(c.text), c.expected) << c.what;

  // Written, it reads back without what is kept in memory only.
  const LastPushRecord pushed{utcMs(1700000000999), "call", "c-9", "push-1", "receipt-1"};
  // The last two fields are never written, so the record read back equals the pushed one with both
  // of them empty.
  const QString text = lastPushRecordText(pushed);
  EXPECT_FALSE(text.contains(u"push-1"));
  EXPECT_FALSE(text.contains(u"receipt-1"));
  EXPECT_EQ(lastPushRecordFromText(text), (LastPushRecord{pushed.receivedAt, "call", "c-9", {}, {}}));
  // A missing call id leaves the key out altogether.
  EXPECT_FALSE(lastPushRecordText({utcMs(1), "call", {}, {}, {}}).contains(u"\"c\""));
}

class LastPushLoad : public ::testing::Test {
 protected:
  // The container receives the address of store, so store must be declared before it. Members are
  // built in declaration order and destroyed in reverse, which keeps the pointer valid for the
  // container's whole life.
  LastPushLoad() : container({lastPushStoreProvider.overrideWithValue(&store)}) {}
  // Runs the write to its end, so a load started afterwards finds the new text.
  void stored(const QString& text) { tarn::test::runTask(store.write(QString::fromLatin1(kLastPushKey), text)); }
  LastPushNotifier& notifier() { return container.readNotifier(lastPushProvider); }
  std::shared_ptr<tarn::core::MemoryKeyStore> keys = std::make_shared<tarn::core::MemoryKeyStore>();
  tarn::core::SecureStore store{keys};
  ProviderContainer container;
};

TEST_F(LastPushLoad, TheStoredCopyIsReadOnceAndTakenUnlessANewerPushIsHeld) {
  stored(lastPushRecordText({utcMs(2000), "call", "c-1", {}, {}}));
  tarn::test::runTask(notifier().loadOnce());
  ASSERT_TRUE(container.read(lastPushProvider));
  EXPECT_EQ(container.read(lastPushProvider)->receivedAt, utcMs(2000));
  EXPECT_EQ(container.read(lastPushProvider)->callId, QStringLiteral("c-1"));
  // Read once in the notifier's life: a later copy is not read again.
  stored(lastPushRecordText({utcMs(9000), "call", {}, {}, {}}));
  // The stored time, 9000, is later than the held 2000 and would win if it were read. That the
  // state stays at 2000 shows the second call reads nothing.
  tarn::test::runTask(notifier().loadOnce());
  EXPECT_EQ(container.read(lastPushProvider)->receivedAt, utcMs(2000));
}

TEST_F(LastPushLoad, AHeldPushStaysUnlessTheStoredOneIsLater) {
  struct Case {
    const char* what;
    qint64 heldMs;
    qint64 storedMs;
    qint64 expectedMs;
  };
  for (const Case& c : {Case{"stored later", 1000, 2000, 2000}, Case{"stored earlier", 3000, 2000, 3000},
                        Case{"the same time", 2000, 2000, 2000}}) {
    // A notifier loads only once, so each case needs a new container. They all share the fixture's
    // store, whose text is overwritten for each case.
    ProviderContainer fresh({lastPushStoreProvider.overrideWithValue(&store)});
    stored(lastPushRecordText({utcMs(c.storedMs), "stored", {}, {}, {}}));
    auto& n = fresh.readNotifier(lastPushProvider);
    // The held push is set before the load, as when a push arrives before the stored copy has been
    // read.
    n.setState(LastPushRecord{utcMs(c.heldMs), "held", {}, {}, {}});
    tarn::test::runTask(n.loadOnce());
    EXPECT_EQ(fresh.read(lastPushProvider)->receivedAt, utcMs(c.expectedMs)) << c.what;
    // With equal times, 2000 and 2000, the time cannot show which record won, so the kind does:
    // the held one stays unless the stored one is strictly later.
    EXPECT_EQ(fresh.read(lastPushProvider)->kind, c.heldMs < c.storedMs ? "stored" : "held") << c.what;
  }
}

TEST_F(LastPushLoad, BadStoredDataGivesNoRecordAndNoFailure) {
  // The first text is not valid JSON; the second is, but its time is no number. Both must end as
  // no record.
  for (const QString& text : {QStringLiteral("{"), QStringLiteral(R"({"t":"x","k":"call"})")}) {
    ProviderContainer fresh({lastPushStoreProvider.overrideWithValue(&store)});
    stored(text);
    // runTask passes on what a task throws, so an error escaping from the load would be seen here.
    EXPECT_NO_THROW(tarn::test::runTask(fresh.readNotifier(lastPushProvider).loadOnce()));
    EXPECT_FALSE(fresh.read(lastPushProvider)) << text.toStdString();
  }
  // Without a store to read (no account services) the load ends with nothing.
  ProviderContainer none;
  EXPECT_NO_THROW(tarn::test::runTask(none.readNotifier(lastPushProvider).loadOnce()));
  EXPECT_FALSE(none.read(lastPushProvider));
}
