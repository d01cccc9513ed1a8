// The bridge's device API: core errors become `rejected`, faults of guarded operations become
// `internal`, faults of unguarded ones pass through, and the device stays usable after either.
#include <gtest/gtest.h>

#include <stdexcept>

#include "mls/ffi/mls_device.h"

namespace tarn::mls::ffi {
namespace {

Bytes b(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::unique_ptr<MlsDevice> device(std::string_view id) {
  auto r = MlsDevice::create(b(id));
  EXPECT_TRUE(r.ok());
  return std::move(r.value());
}

// Throws once for the named operation, then stays out of the way.
struct OneFault {
  explicit OneFault(std::string op, bool stdException = true) {
    testing::setCoreHook([op, stdException, armed = std::make_shared<bool>(true)](std::string_view name) {
      if (name != op || !*armed) return;
      *armed = false;
      if (stdException) throw std::runtime_error("injected fault");
      throw 42;
    });
  }
  ~OneFault() { testing::setCoreHook(nullptr); }
};

const MlsFfiError kInternal{MlsFfiError::Kind::internal, std::string(kInternalErrorText)};

TEST(MlsDevice, CoreErrorsAreRejectedWithTheirText) {
  auto d = device("alice");
  auto members = d->members(b("nope"));
  ASSERT_FALSE(members.ok());
  EXPECT_EQ(members.error(), (MlsFfiError{MlsFfiError::Kind::rejected, "no such group"}));
  EXPECT_EQ(d->ownLeafIndex(b("nope")).error().text, "no such group");
  auto restored = MlsDevice::restore(b("not a state"));
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error().kind, MlsFfiError::Kind::rejected);
  EXPECT_EQ(restored.error().text.rfind("device state", 0), 0u) << restored.error().text;
  EXPECT_FALSE(devicePublicKeyFromKeyPackage(b("junk")).ok());
}

TEST(MlsDevice, ErrorTextFormsNameTheVariant) {
  EXPECT_EQ((MlsFfiError{MlsFfiError::Kind::rejected, "no such group"}).toString(),
            "MlsFfiError.rejected(field0: no such group)");
  EXPECT_EQ(kInternal.toString(), "MlsFfiError.internal(field0: internal error (processing panicked))");
}

TEST(MlsDevice, ForgetUnknownGroupChangesNothing) {
  auto d = device("alice");
  auto gid = d->createGroup();
  ASSERT_TRUE(gid.ok());
  d->forgetGroup(b("unknown"));
  EXPECT_EQ(d->groupIds(), std::vector<Bytes>{gid.value()});
}

TEST(MlsDevice, GroupRoundTrip) {
  auto alice = device("alice"), bob = device("bob");
  auto gid = alice->createGroup().value();
  auto kp = bob->keyPackage().value();
  EXPECT_EQ(devicePublicKeyFromKeyPackage(kp).value(), bob->publicKey());
  auto add = alice->addMember(gid, kp);
  ASSERT_TRUE(add.ok()) << add.error().text;
  EXPECT_EQ(add.value().group_id, gid);
  ASSERT_TRUE(add.value().welcome.has_value());
  ASSERT_TRUE(alice->mergePendingCommit(gid).ok());
  ASSERT_EQ(bob->joinGroup(*add.value().welcome).value(), gid);
  auto ct = alice->encrypt(gid, b("hello")).value();
  EXPECT_EQ(bob->decrypt(gid, ct).value(), b("hello"));
  auto members = alice->members(gid).value();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1], (FfiGroupMember{1, b("bob"), bob->publicKey()}));
  EXPECT_EQ(bob->ownLeafIndex(gid).value(), 1u);
  auto remove = alice->removeMember(gid, 1);
  ASSERT_TRUE(remove.ok()) << remove.error().text;
  EXPECT_FALSE(remove.value().welcome.has_value());
  EXPECT_EQ(safetyNumber(alice->publicKey(), bob->publicKey()), safetyNumber(bob->publicKey(), alice->publicKey()));
  EXPECT_EQ(safetyNumber(alice->publicKey(), bob->publicKey()).size(), 32u);
}

// A sender that stores its state before it sends gets both from one call; the version tells
// whether a state exported then is still the state as it stands.
TEST(MlsDevice, EncryptAndExportGivesTheStateAfterTheMessageAndItsVersion) {
  auto alice = device("alice"), bob = device("bob");
  auto gid = alice->createGroup().value();
  auto add = alice->addMember(gid, bob->keyPackage().value());
  ASSERT_TRUE(add.ok());
  ASSERT_TRUE(alice->mergePendingCommit(gid).ok());
  ASSERT_EQ(bob->joinGroup(*add.value().welcome).value(), gid);

  auto sent = alice->encryptAndExport(gid, b("hello"));
  ASSERT_TRUE(sent.ok()) << sent.error().text;
  EXPECT_EQ(bob->decrypt(gid, sent.value().ciphertext).value(), b("hello"));
  EXPECT_EQ(sent.value().state, alice->exportState().value());
  EXPECT_EQ(sent.value().version, alice->stateVersion());
  // The exported state goes on from there: a device restored from it sends what the peer reads.
  auto restored = MlsDevice::restore(sent.value().state);
  ASSERT_TRUE(restored.ok());
  EXPECT_EQ(bob->decrypt(gid, restored.value()->encrypt(gid, b("again")).value()).value(), b("again"));

  EXPECT_FALSE(alice->encryptAndExport(b("nope"), b("x")).ok());
  {
    OneFault fault("encrypt_and_export");
    EXPECT_EQ(alice->encryptAndExport(gid, b("x")).error(), kInternal);
  }

  // What may change the state moves the version on, failed or not; what only reads does not.
  struct Op {
    const char* name;
    bool changes;
    std::function<void()> run;
  };
  const std::vector<Op> ops = {
      {"members", false, [&] { (void)alice->members(gid); }},
      {"own leaf index", false, [&] { (void)alice->ownLeafIndex(gid); }},
      {"export", false, [&] { (void)alice->exportState(); }},
      {"group ids", false, [&] { (void)alice->groupIds(); }},
      {"public key", false, [&] { (void)alice->publicKey(); }},
      {"encrypt", true, [&] { (void)alice->encrypt(gid, b("x")); }},
      {"decrypt", true, [&] { (void)alice->decrypt(gid, bob->encrypt(gid, b("y")).value()); }},
      {"a failed decrypt", true, [&] { (void)alice->decrypt(gid, b("junk")); }},
      {"key package", true, [&] { (void)alice->keyPackage(); }},
      {"create group", true, [&] { (void)alice->createGroup(); }},
      {"forget group", true, [&] { alice->forgetGroup(b("unknown")); }},
  };
  for (const Op& op : ops) {
    const uint64_t before = alice->stateVersion();
    op.run();
    EXPECT_EQ(alice->stateVersion() != before, op.changes) << op.name;
  }
}

TEST(MlsDevice, GuardedFaultBecomesInternalAndTheDeviceGoesOn) {
  auto d = device("alice");
  auto gid = d->createGroup().value();
  for (bool stdException : {true, false}) {
    OneFault fault("encrypt", stdException);
    auto failed = d->encrypt(gid, b("x"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), kInternal);
    EXPECT_TRUE(d->encrypt(gid, b("x")).ok());
  }
  struct Op {
    const char* name;
    std::function<bool()> fails;
  };
  const std::vector<Op> ops = {
      {"key_package", [&] { return d->keyPackage().error() == kInternal; }},
      {"create_group", [&] { return d->createGroup().error() == kInternal; }},
      {"members", [&] { return d->members(gid).error() == kInternal; }},
      {"export_state", [&] { return d->exportState().error() == kInternal; }},
      {"merge_pending_commit", [&] { return d->mergePendingCommit(gid).error() == kInternal; }},
      {"new", [] { return MlsDevice::create(b("x")).error() == kInternal; }},
      {"restore", [] { return MlsDevice::restore(b("x")).error() == kInternal; }},
      {"device_public_key_from_key_package", [] { return devicePublicKeyFromKeyPackage(b("x")).error() == kInternal; }},
  };
  for (const auto& op : ops) {
    OneFault fault(op.name);
    EXPECT_TRUE(op.fails()) << op.name;
  }
  EXPECT_EQ(d->groupIds().size(), 1u);
}

TEST(MlsDevice, UnguardedFaultPassesThroughAndReleasesTheMutex) {
  auto d = device("alice");
  auto gid = d->createGroup().value();
  const std::vector<std::pair<const char*, std::function<void()>>> ops = {
      {"group_ids", [&] { d->groupIds(); }},
      {"public_key", [&] { d->publicKey(); }},
      {"forget_group", [&] { d->forgetGroup(gid); }},
      {"safety_number", [] { safetyNumber(b("a"), b("b")); }},
  };
  for (const auto& [name, call] : ops) {
    {
      OneFault fault(name);
      EXPECT_THROW(call(), std::runtime_error) << name;
    }
    // The mutex was released while the fault unwound.
    EXPECT_EQ(d->groupIds(), std::vector<Bytes>{gid}) << name;
  }
}

}  // namespace
}  // namespace tarn::mls::ffi
