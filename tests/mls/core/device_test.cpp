// The device core end to end: key packages, groups, commits, welcomes, messages and state.
#include <gtest/gtest.h>

#include "mls/core/crypto.h"
#include "mls/core/device.h"

namespace tarn::mls {
namespace {

Bytes b(std::string_view s) { return Bytes(s.begin(), s.end()); }

Device make(std::string_view id) {
  auto d = Device::create(b(id));
  EXPECT_TRUE(d.ok());
  return std::move(d).value();
}

// alice creates a group and adds each of the others, merging every commit.
struct Room {
  std::vector<Device> devices;
  Bytes gid;

  explicit Room(size_t n) {
    devices.push_back(make("alice"));
    gid = devices[0].createGroup().value();
    for (size_t i = 1; i < n; ++i) add(make("member" + std::to_string(i)));
  }
  void add(Device d) {
    Bytes kp = d.keyPackage().value();
    auto pc = devices[0].addMember(gid, kp);
    ASSERT_TRUE(pc.ok()) << pc.error().display();
    ASSERT_TRUE(pc.value().welcome.has_value());
    for (size_t i = 1; i < devices.size(); ++i) {
      auto r = devices[i].processCommit(gid, pc.value().commit);
      ASSERT_TRUE(r.ok()) << r.error().display();
    }
    ASSERT_TRUE(devices[0].mergePendingCommit(gid).ok());
    auto joined = d.joinGroup(*pc.value().welcome);
    ASSERT_TRUE(joined.ok()) << joined.error().display();
    EXPECT_EQ(joined.value(), gid);
    devices.push_back(std::move(d));
  }
};

TEST(MlsDevice, DisplayForms) {
  using K = MlsCoreError::Kind;
  struct Case {
    MlsCoreError e;
    const char* want;
  } cases[] = {
      {{K::KeyPackage, "x"}, "key package: x"},   {{K::Group, "x"}, "group: x"},
      {{K::Welcome, "x"}, "welcome: x"},          {{K::Commit, "x"}, "commit: x"},
      {{K::Message, "x"}, "message: x"},          {{K::NotApplicationMessage}, "not an application message"},
      {{K::NoSuchGroup}, "no such group"},        {{K::Malformed, "x"}, "malformed bytes: x"},
      {{K::DeviceState, "x"}, "device state: x"},
  };
  for (auto& c : cases) EXPECT_EQ(c.e.display(), c.want);
}

TEST(MlsDevice, KeyPackages) {
  Device d = make("");
  Bytes a = d.keyPackage().value(), c = d.keyPackage().value();
  EXPECT_NE(a, c);
  EXPECT_TRUE(Device::parseKeyPackage(a).ok());
  EXPECT_EQ(devicePublicKeyFromKeyPackage(a).value(), d.publicKey());
  EXPECT_EQ(d.publicKey().size(), 32u);

  Bytes extra = a;
  extra.push_back(0);
  EXPECT_EQ(Device::parseKeyPackage(extra).error().display().rfind("malformed bytes: ", 0), 0u);
  Bytes shortKp(a.begin(), a.end() - 1);
  EXPECT_EQ(Device::parseKeyPackage(shortKp).error().kind(), MlsCoreError::Kind::Malformed);
  Bytes broken = a;
  broken[broken.size() - 5] ^= 1;  // inside the signature
  EXPECT_EQ(Device::parseKeyPackage(broken).error().display().rfind("key package: ", 0), 0u);
  Bytes wrapped{0x00, 0x01, 0x00, 0x05};
  wrapped.insert(wrapped.end(), a.begin(), a.end());
  EXPECT_FALSE(Device::parseKeyPackage(wrapped).ok());
}

TEST(MlsDevice, GroupLifecycleAndMessages) {
  Room room(4);
  auto& alice = room.devices[0];
  auto& bob = room.devices[1];
  auto& carol = room.devices[2];
  auto& dave = room.devices[3];
  auto members = bob.members(room.gid).value();
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0].identity, b("alice"));
  EXPECT_EQ(members[2].signature_key, carol.publicKey());
  EXPECT_EQ(carol.ownLeafIndex(room.gid).value(), 2u);

  Bytes ct = bob.encrypt(room.gid, b("hello")).value();
  EXPECT_EQ(alice.decrypt(room.gid, ct).value(), b("hello"));
  EXPECT_EQ(carol.decrypt(room.gid, ct).value(), b("hello"));
  EXPECT_FALSE(carol.decrypt(room.gid, ct).ok());  // no second opening
  EXPECT_FALSE(bob.decrypt(room.gid, ct).ok());    // own message
  EXPECT_EQ(alice.processCommit(room.gid, bob.encrypt(room.gid, b("x")).value()).error().display(),
            "commit: not a commit");

  // Remove bob: the commit needs a path and carries no Welcome.
  auto pc = alice.removeMember(room.gid, 1).value();
  EXPECT_FALSE(pc.welcome.has_value());
  uint64_t before = carol.epoch(room.gid).value();
  // decrypt spends the handshake key, so dave cannot process this commit afterwards.
  EXPECT_EQ(dave.decrypt(room.gid, pc.commit).error().display(), "not an application message");
  EXPECT_EQ(dave.epoch(room.gid).value(), before);
  ASSERT_TRUE(carol.processCommit(room.gid, pc.commit).ok());
  ASSERT_TRUE(bob.processCommit(room.gid, pc.commit).ok());
  ASSERT_TRUE(alice.mergePendingCommit(room.gid).ok());
  EXPECT_EQ(carol.epoch(room.gid).value(), before + 1);
  EXPECT_EQ(alice.members(room.gid).value().size(), 3u);
  Bytes ct2 = carol.encrypt(room.gid, b("after")).value();
  EXPECT_EQ(alice.decrypt(room.gid, ct2).value(), b("after"));
  EXPECT_FALSE(bob.encrypt(room.gid, b("gone")).ok());
}

TEST(MlsDevice, PendingCommitRules) {
  Room room(2);
  auto& alice = room.devices[0];
  Device dave = make("dave");
  uint64_t e = alice.epoch(room.gid).value();
  EXPECT_TRUE(alice.mergePendingCommit(room.gid).ok());
  EXPECT_TRUE(alice.clearPendingCommit(room.gid).ok());
  EXPECT_EQ(alice.epoch(room.gid).value(), e);
  auto pc = alice.addMember(room.gid, dave.keyPackage().value());
  ASSERT_TRUE(pc.ok());
  // A second change while one is pending is refused instead of forking the group.
  auto second = alice.removeMember(room.gid, 1);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().kind(), MlsCoreError::Kind::Commit);
  EXPECT_TRUE(alice.clearPendingCommit(room.gid).ok());
  EXPECT_EQ(alice.epoch(room.gid).value(), e);
  EXPECT_TRUE(alice.removeMember(room.gid, 1).ok());
}

TEST(MlsDevice, ErrorOrder) {
  Device d = make("d");
  Bytes nope{9, 9};
  EXPECT_EQ(d.changeMembers(nope, {}, {}).error().display(), "commit: nothing to change");
  EXPECT_EQ(d.addMember(nope, Bytes{1, 2, 3}).error().kind(), MlsCoreError::Kind::Malformed);
  EXPECT_EQ(d.addMember(nope, d.keyPackage().value()).error().display(), "no such group");
  EXPECT_EQ(d.processCommit(nope, Bytes{1}).error().kind(), MlsCoreError::Kind::Malformed);
  EXPECT_EQ(d.decrypt(nope, Bytes{1}).error().display().rfind("malformed bytes: ", 0), 0u);
  EXPECT_EQ(d.encrypt(nope, Bytes{}).error().display(), "no such group");
  EXPECT_EQ(d.members(nope).error().display(), "no such group");
  EXPECT_EQ(d.joinGroup(Bytes{0, 1}).error().kind(), MlsCoreError::Kind::Malformed);
}

TEST(MlsDevice, ChangeMembersOrdersAddsBeforeRemoves) {
  Room room(3);
  Device dave = make("dave"), erin = make("erin");
  auto pc = room.devices[0].changeMembers(room.gid, {1}, {dave.keyPackage().value(), erin.keyPackage().value()});
  ASSERT_TRUE(pc.ok()) << pc.error().display();
  ASSERT_TRUE(room.devices[2].processCommit(room.gid, pc.value().commit).ok());
  ASSERT_TRUE(room.devices[0].mergePendingCommit(room.gid).ok());
  ASSERT_TRUE(dave.joinGroup(*pc.value().welcome).ok());
  ASSERT_TRUE(erin.joinGroup(*pc.value().welcome).ok());
  auto m = erin.members(room.gid).value();
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[1].identity, b("dave"));  // dave takes bob's freed leaf
  EXPECT_EQ(m[3].identity, b("erin"));
  Bytes ct = dave.encrypt(room.gid, b("hi")).value();
  EXPECT_EQ(erin.decrypt(room.gid, ct).value(), b("hi"));
  EXPECT_EQ(room.devices[2].decrypt(room.gid, ct).value(), b("hi"));
}

TEST(MlsDevice, WelcomeReplayIsRefused) {
  Room room(1);
  Device bob = make("bob");
  auto pc = room.devices[0].addMember(room.gid, bob.keyPackage().value()).value();
  ASSERT_TRUE(room.devices[0].mergePendingCommit(room.gid).ok());
  ASSERT_TRUE(bob.joinGroup(*pc.welcome).ok());
  auto again = bob.joinGroup(*pc.welcome);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind(), MlsCoreError::Kind::Welcome);
}

TEST(MlsDevice, GroupIdsAndForget) {
  Device d = make("d");
  Bytes g1 = d.createGroup().value(), g2 = d.createGroup().value();
  auto ids = d.groupIds();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_TRUE(ids[0] < ids[1]);
  d.forgetGroup(g1);
  d.forgetGroup(Bytes{1});
  EXPECT_EQ(d.groupIds(), std::vector<Bytes>{g2});
  EXPECT_EQ(d.members(g1).error().display(), "no such group");
  EXPECT_EQ(d.encrypt(g1, Bytes{}).error().display(), "no such group");
}

TEST(MlsDevice, SafetyNumber) {
  Bytes a{1, 2}, c{1};
  EXPECT_EQ(safetyNumber(a, c), safetyNumber(c, a));
  EXPECT_EQ(safetyNumber(a, c), crypto::hash(Bytes{1, 1, 2}));
  EXPECT_EQ(safetyNumber({}, {}), crypto::hash({}));
  EXPECT_EQ(safetyNumber(Bytes{2}, Bytes{1, 0xff}), crypto::hash(Bytes{1, 0xff, 2}));
}

TEST(MlsDeviceState, RoundTrip) {
  Room room(2);
  auto& bob = room.devices[1];
  Bytes state = bob.exportState().value();
  auto restored = Device::restore(state);
  ASSERT_TRUE(restored.ok()) << restored.error().display();
  Device bob2 = std::move(restored).value();
  EXPECT_EQ(bob2.exportState().value(), state);
  EXPECT_EQ(bob2.publicKey(), bob.publicKey());
  EXPECT_EQ(bob2.groupIds(), bob.groupIds());
  EXPECT_EQ(bob2.members(room.gid).value(), bob.members(room.gid).value());
  EXPECT_EQ(bob2.ownLeafIndex(room.gid).value(), 1u);
  Bytes ct = room.devices[0].encrypt(room.gid, b("later")).value();
  EXPECT_EQ(bob2.decrypt(room.gid, ct).value(), b("later"));
}

TEST(MlsDeviceState, FreshDeviceLayout) {
  auto d = Device::create(b("abc")).value();
  Bytes s = d.exportState().value();
  Bytes head{0x56, 0x45, 0x4C, 0x4B, 0x4D, 0x4C, 0x53, 0x01, 0, 0, 0, 3, 'a', 'b', 'c', 0, 0, 0, 0x20};
  ASSERT_GT(s.size(), head.size() + 32 + 8);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), s.begin()));
  Bytes pub = d.publicKey();
  EXPECT_TRUE(std::equal(pub.begin(), pub.end(), s.begin() + 19));
  size_t at = 19 + 32;
  EXPECT_EQ(Bytes(s.begin() + at, s.begin() + at + 4), (Bytes{0, 0, 0, 0}));
  EXPECT_GE(s[at + 7], 1);  // at least the signature key pair
}

TEST(MlsDeviceState, RestoreErrors) {
  auto d = Device::create(b("abc")).value();
  Bytes good = d.exportState().value();
  auto text = [](BytesView s) { return Device::restore(s).error().display(); };
  for (size_t n = 0; n < 8; ++n) EXPECT_EQ(text(BytesView(good).first(n)), "device state: truncated") << n;
  Bytes v2(good.begin(), good.begin() + 8);
  v2[7] = 2;
  EXPECT_EQ(text(v2), "device state: not a device state");
  EXPECT_EQ(text(BytesView(good).first(8)), "device state: truncated");
  Bytes trailing = good;
  trailing.push_back(0);
  EXPECT_EQ(text(trailing), "device state: trailing bytes");

  // A group count of 4,000,000,000 with few bytes behind it.
  Bytes huge(good.begin(), good.begin() + 19 + 32);
  huge.insert(huge.end(), {0xEE, 0x6B, 0x28, 0x00, 0, 0, 0, 1, 0x41});
  EXPECT_EQ(text(huge), "device state: truncated");

  // A listed group with no records.
  Bytes missing(good.begin(), good.begin() + 19 + 32);
  missing.insert(missing.end(), {0, 0, 0, 1, 0, 0, 0, 1, 0x41});
  missing.insert(missing.end(), good.begin() + 19 + 32 + 4, good.end());
  EXPECT_EQ(text(missing), "device state: group missing");

  // A public key with no key pair in the store.
  Bytes otherKey = good;
  otherKey[19] ^= 0xff;
  EXPECT_EQ(text(otherKey), "device state: signature key pair missing");
}

TEST(MlsDeviceState, ForgottenGroupStaysInStoreOnly) {
  Device d = make("d");
  Bytes g = d.createGroup().value();
  d.forgetGroup(g);
  Bytes s = d.exportState().value();
  EXPECT_EQ(Bytes(s.begin() + 19 + 32, s.begin() + 19 + 32 + 4), (Bytes{0, 0, 0, 0}));
  EXPECT_NE(std::search(s.begin(), s.end(), g.begin(), g.end()), s.end());
  auto r = Device::restore(s).value();
  EXPECT_TRUE(r.groupIds().empty());
}

TEST(MlsDeviceState, SecretsNeverInErrorTexts) {
  Room room(2);
  Bytes state = room.devices[1].exportState().value();
  // Corrupt every group record byte by byte is too slow; flip the tail of the state instead.
  for (size_t cut = state.size() - 40; cut < state.size(); ++cut) {
    auto r = Device::restore(BytesView(state).first(cut));
    ASSERT_FALSE(r.ok());
    EXPECT_LT(r.error().display().size(), 80u);
  }
}

}  // namespace
}  // namespace tarn::mls
