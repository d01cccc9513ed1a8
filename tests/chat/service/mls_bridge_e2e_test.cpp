// Two devices in one process through the real shared library and App's client, as TarnPhone
// runs them: a group is made, members are added, messages go both ways (one read with the
// member that signed it), a member is removed, and a device is exported and restored.
#include <gtest/gtest.h>

#include <QtCore/QSet>

#include "app/chat/service/mls_bridge.h"
#include "tests/support/qt_test_support.h"

namespace tarn::chat {
namespace {

using tarn::test::runTask;

// What the coroutine saw, checked outside it.
struct Seen {
  // Flags below start at the opposite of what the test expects, so a flow that skips a step cannot
  // pass by default. ASSERT macros contain a plain return, which a coroutine may not have; hence
  // the checks are made outside.
  QByteArray gid, joinedBob, joinedCarol, keyFromKeyPackage;
  bool bobWelcome = false, carolWelcome = false, removalWelcome = true;
  QList<FfiGroupMember> members, membersAfterRemoval;
  QByteArray atBob, atAlice, atCarol1, atCarol2, afterAtBob, fromRestoredAtBob;
  FfiDecrypted fromBobAtCarol;
  bool carolCouldRead = true;
  MlsFfiError::Kind carolError = MlsFfiError::Kind::internal;
  QByteArray restoredKey;
  quint64 restoredAddress = 0;
  QString unknownGroupError;
};

// Adds joiner to the group and returns the id it joined. Parameters are taken by value because the
// coroutine's frame must keep them across each co_await; welcome is a bare pointer and has to
// outlive the task. others are the members already in the group, without owner and joiner.
QCoro::Task<QByteArray> add(MlsDevice owner, QByteArray gid, MlsDevice joiner, QList<MlsDevice> others, bool* welcome) {
  const QByteArray kp = co_await joiner.keyPackage();
  FfiPendingCommit pc = co_await owner.addMember(gid, kp);
  *welcome = pc.welcome.has_value() && pc.group_id == gid;
  // Existing members apply the commit by processing it, while the owner merges the pending one it
  // made. Someone left out here would stay at the old epoch and could not read later messages.
  for (const auto& o : others) co_await o.processCommit(gid, pc.commit);
  co_await owner.mergePendingCommit(gid);
  const QByteArray joined = co_await joiner.joinGroup(pc.welcome.value_or(QByteArray()));
  co_return joined;
}

// Runs the whole exchange in order; later steps depend on the epoch that earlier ones left behind.
QCoro::Task<void> flow(MlsDevice alice, MlsDevice bob, MlsDevice carol, Seen* seen) {
  seen->gid = co_await alice.createGroup();
  const QByteArray gid = seen->gid;
  // This key package serves only to read Bob's key out of it; add requests another for the join.
  seen->keyFromKeyPackage = co_await devicePublicKeyFromKeyPackage(co_await bob.keyPackage());
  // (Lists are built outside co_await: g++ 12 cannot keep an initializer list across it.)
  QList<MlsDevice> others;
  seen->joinedBob = co_await add(alice, gid, bob, others, &seen->bobWelcome);
  // Bob joins the list after his own add, so that he processes the commit that brings Carol in.
  others.append(bob);
  seen->joinedCarol = co_await add(alice, gid, carol, others, &seen->carolWelcome);
  seen->members = co_await bob.members(gid);

  // Messages both ways, and two in flight at once.
  const QByteArray toBob = co_await alice.encrypt(gid, QByteArray("hello bob"));
  seen->atBob = co_await bob.decrypt(gid, toBob);
  const QByteArray toAlice = co_await bob.encrypt(gid, QByteArray("hi alice"));
  seen->atAlice = co_await alice.decrypt(gid, toAlice);
  // Both calls are started before either is awaited, so two requests on one device overlap.
  auto c1 = alice.encrypt(gid, QByteArray("one"));
  auto c2 = alice.encrypt(gid, QByteArray("two"));
  const QByteArray ct1 = co_await std::move(c1);
  const QByteArray ct2 = co_await std::move(c2);
  seen->atCarol1 = co_await carol.decrypt(gid, ct1);
  seen->atCarol2 = co_await carol.decrypt(gid, ct2);
  // Read with the member that signed it.
  const QByteArray fromBob = co_await bob.encrypt(gid, QByteArray("signed by bob"));
  seen->fromBobAtCarol = co_await carol.decryptWithSender(gid, fromBob);

  // Carol is removed; bob follows the commit and carol can read no more.
  QList<quint32> removeCarol;
  // Leaves are numbered in the order of joining here: Alice 0, Bob 1, Carol 2.
  removeCarol.append(2);
  FfiPendingCommit removal = co_await alice.changeMembers(gid, removeCarol, QList<QByteArray>());
  seen->removalWelcome = removal.welcome.has_value();
  // Bob must follow the removal before the next message, which Alice encrypts after merging it and
  // thus in the new epoch.
  co_await bob.processCommit(gid, removal.commit);
  co_await alice.mergePendingCommit(gid);
  seen->membersAfterRemoval = co_await alice.members(gid);
  const QByteArray after = co_await alice.encrypt(gid, QByteArray("without carol"));
  seen->afterAtBob = co_await bob.decrypt(gid, after);
  // Only the library's own error counts as "could not read"; another exception leaves the flow and
  // fails the test.
  try {
    co_await carol.decrypt(gid, after);
  } catch (const MlsFfiError& e) {
    seen->carolCouldRead = false;
    seen->carolError = e.kind();
  }
  carol.forgetGroup(gid);

  // Alice's whole device, exported and restored as a new handle.
  const QByteArray state = co_await alice.exportState();
  MlsDevice restored = MlsDevice::restore(state);
  seen->restoredAddress = restored.address();
  seen->restoredKey = restored.publicKey();
  const QByteArray fromRestored = co_await restored.encrypt(gid, QByteArray("from the restored device"));
  seen->fromRestoredAtBob = co_await bob.decrypt(gid, fromRestored);

  try {
    co_await bob.members(QByteArray("no such id"));
  } catch (const MlsFfiError& e) {
    seen->unknownGroupError = e.text();
  }
}

TEST(MlsBridgeEndToEnd, TwoDevicesThroughTheBridge) {
  runTask(ensureBridge());
  MlsDevice alice = MlsDevice::create("alice-device");
  MlsDevice bob = MlsDevice::create("bob-device");
  MlsDevice carol = MlsDevice::create("carol-device");
  EXPECT_EQ(alice.externalSize(), 688);

  Seen seen;
  // The flow writes into seen through a pointer, so it has to finish before this function returns.
  runTask(flow(alice, bob, carol, &seen), std::chrono::seconds(60));

  EXPECT_EQ(seen.gid.size(), 16);
  EXPECT_EQ(seen.keyFromKeyPackage, bob.publicKey());
  EXPECT_TRUE(seen.bobWelcome);
  EXPECT_TRUE(seen.carolWelcome);
  EXPECT_EQ(seen.joinedBob, seen.gid);
  EXPECT_EQ(seen.joinedCarol, seen.gid);
  // ASSERT, not EXPECT, because the lines below index the list.
  ASSERT_EQ(seen.members.size(), 3);
  EXPECT_EQ(seen.members[0].identity, QByteArray("alice-device"));
  EXPECT_EQ(seen.members[1].leaf_index, 1u);
  EXPECT_EQ(seen.members[1].identity, QByteArray("bob-device"));
  EXPECT_EQ(seen.members[2].signature_key, carol.publicKey());
  EXPECT_EQ(seen.atBob, QByteArray("hello bob"));
  EXPECT_EQ(seen.atAlice, QByteArray("hi alice"));
  // Compared as sets, so the check does not depend on the order in which the two texts arrive.
  EXPECT_EQ(QSet<QByteArray>({seen.atCarol1, seen.atCarol2}), QSet<QByteArray>({"one", "two"}));
  EXPECT_EQ(seen.fromBobAtCarol.plaintext, QByteArray("signed by bob"));
  ASSERT_TRUE(seen.fromBobAtCarol.sender);
  EXPECT_EQ(seen.fromBobAtCarol.sender->leaf_index, 1u);
  EXPECT_EQ(seen.fromBobAtCarol.sender->identity, QByteArray("bob-device"));
  EXPECT_EQ(seen.fromBobAtCarol.sender->signature_key, bob.publicKey());
  EXPECT_FALSE(seen.removalWelcome);
  EXPECT_EQ(seen.membersAfterRemoval.size(), 2);
  EXPECT_EQ(seen.afterAtBob, QByteArray("without carol"));
  EXPECT_FALSE(seen.carolCouldRead);
  EXPECT_EQ(seen.carolError, MlsFfiError::Kind::core);
  // Restoring makes a separate handle with its own address but the same signature key.
  EXPECT_NE(seen.restoredAddress, alice.address());
  EXPECT_EQ(seen.restoredKey, alice.publicKey());
  EXPECT_EQ(seen.fromRestoredAtBob, QByteArray("from the restored device"));
  EXPECT_EQ(seen.unknownGroupError, QString("no such group"));

  EXPECT_THROW(MlsDevice::restore("not a device state"), MlsFfiError);
  const QByteArray s1 = safetyNumber(alice.publicKey(), bob.publicKey());
  EXPECT_EQ(s1.size(), 32);
  // Both parties must see the same number, so swapping the two keys may not change the result.
  EXPECT_EQ(s1, safetyNumber(bob.publicKey(), alice.publicKey()));
}

}  // namespace
}  // namespace tarn::chat
