// The stored choices of the channel that joins by itself: which one auto-join picks, what is
// kept on the device, and that an account change forgets the rejoin choice, also one not read.
#include "app/ptt/ptt_channel_choices.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::ptt;
using test::runTask;

namespace {

// Checks how a device's stored choices decide which channel is joined without the user asking. The
// channel helper builds the records offered to PttChannelChoices, and Store gives it an in-memory
// secure store whose keys a test can read or write directly. Choices are loaded first and then
// changed, except where a test forgets the rejoin choice before loading on purpose. Reading the
// raw keys as well as the object shows that memory and device agree.
PttChannelInfo channel(const char* id, bool enabled, bool isDefault) {
  PttChannelInfo c;
  c.id = QLatin1String(id);
  c.enabled = enabled;
  c.isDefault = isDefault;
  return c;
}

// The member order matters: store is built from keys, so keys must be declared first. Both helpers
// run the asynchronous call to its end, so a test can check the result on the next line.
struct Store {
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  std::optional<QString> read(const char* key) { return runTask(store.read(QLatin1String(key))); }
  void write(const char* key, const char* value) { runTask(store.write(QLatin1String(key), QLatin1String(value))); }
};

TEST(PttChannelChoices, AutoJoinPicksTheEnabledRejoinElseTheFirstDefaultNotLeft) {
  struct Case {
    const char* name;
    QList<PttChannelInfo> channels;
    const char* rejoin;  // nullptr: none
    QStringList left;
    bool candidate;
    std::optional<QString> target;
  };
  // candidate and target are separate answers. With only the disabled default "a" there is a
  // candidate but no target yet, whereas a lone non-default "b" gives neither.
  const QList<Case> cases{
      {"the rejoin choice", {channel("a", true, true), channel("b", true, false)}, "b", {}, true, "b"},
      {"a disabled rejoin choice", {channel("a", true, true), channel("b", false, false)}, "b", {}, true, "a"},
      {"a default left by hand", {channel("a", true, true), channel("c", true, true)}, nullptr, {"a"}, true, "c"},
      {"only a disabled default", {channel("a", false, true), channel("b", true, false)}, nullptr, {}, true, {}},
      {"nothing to join", {channel("b", true, false)}, nullptr, {}, false, {}},
      {"a rejoin choice that is gone", {channel("b", true, false)}, "x", {}, false, {}},
  };
  for (const Case& c : cases) {
    // Without a store the choices live in memory only, and a new object for each case keeps one
    // case's choices out of the next.
    PttChannelChoices choices(nullptr);
    runTask(choices.load());
    if (c.rejoin) choices.rememberRejoin(QLatin1String(c.rejoin));
    for (const QString& id : c.left) choices.markLeftDefault(id, true);
    EXPECT_EQ(choices.hasCandidate(c.channels), c.candidate) << c.name;
    EXPECT_EQ(choices.autoJoinTarget(c.channels), c.target) << c.name;
  }
}

TEST(PttChannelChoices, AreKeptOnTheDeviceAndReadBack) {
  Store s;
  {
    PttChannelChoices choices(&s.store);
    runTask(choices.load());
    choices.rememberRejoin(QStringLiteral("c-site"));
    choices.markLeftDefault(QStringLiteral("c-ops"), true);
    choices.markLeftDefault(QStringLiteral("c-hall"), true);
    // Joining state for "c-ops" is taken back here: it was marked as left and is now unmarked, so
    // it must be absent from the stored list.
    choices.markLeftDefault(QStringLiteral("c-ops"), false);
    choices.markLeftDefault(QStringLiteral("c-b"), true);
  }
  EXPECT_EQ(s.read("velk.ptt.rejoin"), QStringLiteral("c-site"));
  // The ids are stored sorted: "c-hall" was marked before "c-b" but is written after it.
  EXPECT_EQ(s.read("velk.ptt.left_default"), QStringLiteral(R"(["c-b","c-hall"])"));

  PttChannelChoices again(&s.store);
  runTask(again.load());
  EXPECT_EQ(again.rejoinId(), QStringLiteral("c-site"));
  // The rejoin choice "c-site" is not among these channels, so the defaults are tried in order;
  // "c-hall" was left by hand, which leaves "c-x".
  EXPECT_EQ(again.autoJoinTarget({channel("c-hall", true, true), channel("c-x", true, true)}), QStringLiteral("c-x"));
  again.rememberRejoin(std::nullopt);
  EXPECT_EQ(s.read("velk.ptt.rejoin"), std::nullopt);

  // What cannot be read is not used.
  s.write("velk.ptt.left_default", "{not json");
  PttChannelChoices unreadable(&s.store);
  runTask(unreadable.load());
  // An unreadable list counts as empty, so "c-hall" is no longer held back.
  EXPECT_EQ(unreadable.autoJoinTarget({channel("c-hall", true, true)}), QStringLiteral("c-hall"));
}

TEST(PttChannelChoices, AnAccountChangeForgetsTheRejoinChoiceAlsoOneNotReadYet) {
  Store s;
  s.write("velk.ptt.rejoin", "c-site");
  PttChannelChoices choices(&s.store);
  // Forgetting comes before loading, so the object does not yet know "c-site". The later load must
  // not bring it back, and the stored key must go too.
  choices.forgetRejoin();
  runTask(choices.load());
  EXPECT_EQ(choices.rejoinId(), std::nullopt);
  EXPECT_EQ(s.read("velk.ptt.rejoin"), std::nullopt);

  // The same must hold for a choice that was made after loading and is already in memory.
  choices.rememberRejoin(QStringLiteral("c-ops"));
  choices.forgetRejoin();
  EXPECT_EQ(choices.rejoinId(), std::nullopt);
  EXPECT_EQ(s.read("velk.ptt.rejoin"), std::nullopt);
}

}  // namespace
