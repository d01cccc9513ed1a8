// App's bridge client against the bridge linked into this program (so the handle pool and the
// core fault hook are in reach): binding checks, request layouts, reply decoding with every
// failure form, reference counts and delivery on the event loop.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <dlfcn.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "app/chat/service/mls_bridge.h"
#include "app/chat/service/mls_host_runtime.h"
#include "mls/ffi/handle_pool.h"
#include "mls/ffi/mls_device.h"
#include "mls/ffi/tarn_mls.h"
#include "tests/mls/ffi/core_gate.h"
#include "tests/support/qt_test_support.h"

namespace tarn::chat {
namespace {

using tarn::test::runTask;
using Pool = tarn::mls::ffi::HandlePool;
namespace core_testing = tarn::mls::ffi::testing;

// --- interposed entries ---

struct Captured {
  // The function number as the client sent it, recorded before olderLibraryAsync or
  // olderLibrarySync swaps it for an unknown one.
  int32_t id;
  // A copy of the request's used bytes. The older-library entries leave it empty because their
  // tests look at ids alone.
  QByteArray data;
  // Allocated size of the request buffer, which may exceed the bytes used; the library needs it to
  // free the buffer.
  int32_t capacity;
};
// The replacement entries are plain function pointers and cannot carry captures, so what they see
// and what they answer is kept in these globals.
std::vector<Captured> gCaptured;
int gHashCalls = 0;
int gReplyFrees = 0;
QByteArray gFakeReply;
bool gFakeNegativeLength = false;

// Counts and then answers truthfully, so the binding still succeeds while a test checks how often
// the hash was asked for.
int32_t countedHash() {
  ++gHashCalls;
  return mls_interface_hash();
}
int32_t wrongHash() { return 1234; }
// The bytes are copied before the call is passed on: the callee takes over buf, so it must not be
// read once mls_call_async has it.
void captureAsync(int32_t id, int64_t port, uint8_t* buf, int32_t cap, int32_t len) {
  gCaptured.push_back({id, QByteArray(reinterpret_cast<const char*>(buf), len), cap});
  mls_call_async(id, port, buf, cap, len);
}
// Answers with gFakeReply whatever was asked. It stands in for the callee, so it has to free the
// request, by capacity and not by length. An empty reply skips the copy, and the negative-length
// form still hands out a real allocation for the client to give back.
MlsSyncReply fakeSync(int32_t, uint8_t* buf, int32_t cap, int32_t) {
  mls_buffer_free(buf, cap);
  auto n = static_cast<int32_t>(gFakeReply.size());
  uint8_t* out = mls_buffer_new(n);
  if (n) std::memcpy(out, gFakeReply.constData(), static_cast<size_t>(n));
  return {out, gFakeNegativeLength ? -1 : n};
}
// Counts the client's frees. With gFakeNegativeLength set the client was told -1, so the true size
// is taken from gFakeReply before the real free; gFakeReply must therefore stay unchanged until
// the reply has been released.
void countedReplyFree(uint8_t* p, int32_t len) {
  ++gReplyFrees;
  if (len < 0) len = static_cast<int32_t>(gFakeReply.size());
  mls_reply_free(p, len);
}
void fakeAsync(int32_t, int64_t port, uint8_t* buf, int32_t cap, int32_t) {
  mls_buffer_free(buf, cap);
  // At least one byte is requested, since malloc(0) may return null and an empty reply still needs
  // a pointer to post.
  auto* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max<qsizetype>(gFakeReply.size(), 1))));
  std::memcpy(bytes, gFakeReply.constData(), static_cast<size_t>(gFakeReply.size()));
  MlsHostMessage m{MLS_HOST_MESSAGE_EXTERNAL_BYTES, bytes, static_cast<int32_t>(gFakeReply.size()), nullptr,
                   [](void*, uint8_t* d, int32_t) { std::free(d); }};
  // A successful post hands the bytes to the runtime, which releases them through the callback
  // above. A refused post leaves them here, so they are freed by hand; doing both would free them
  // twice.
  if (!mls_host::postMessage(port, &m)) std::free(bytes);
}

// A library of the same interface from before the functions added to it (22 to 24): they are
// as unknown to it as any id it never had.
constexpr int32_t kFirstAdded = 22;
// Records the id the client asked for, then forwards 22 and above as 9999, so the refusal comes
// from the real library's own handling of an unknown id. Id 6 passes through unchanged and does
// its work.
void olderLibraryAsync(int32_t id, int64_t port, uint8_t* buf, int32_t cap, int32_t len) {
  gCaptured.push_back({id, {}, cap});
  mls_call_async(id >= kFirstAdded ? 9999 : id, port, buf, cap, len);
}
// The same substitution for synchronous calls, logged to the same list, so a test sees both kinds
// of call in the order they were made.
MlsSyncReply olderLibrarySync(int32_t id, uint8_t* buf, int32_t cap, int32_t len) {
  gCaptured.push_back({id, {}, cap});
  return mls_call_sync(id >= kFirstAdded ? 9999 : id, buf, cap, len);
}

// Searches the symbols already loaded in this process, which works because the bridge is linked
// into the test program.
void* real(const char* name) { return dlsym(RTLD_DEFAULT, name); }

// The map is copied into the resolver, which outlives this call. An override of nullptr is
// returned as null and does not fall back to the real symbol; that is how a missing entry is
// simulated.
void useResolver(std::map<std::string, void*> overrides) {
  mls_bridge_testing::setSymbolResolver([overrides](const char* name) -> void* {
    auto it = overrides.find(name);
    return it != overrides.end() ? it->second : real(name);
  });
}

// A fresh binding whose entries come through the overrides (entries are cached per binding).
void rebind(std::map<std::string, void*> overrides) {
  // Order matters: the old binding goes first, then the resolver is set, and only then is the
  // bridge bound, so that the startup lookups see the overrides too. Devices made earlier stay
  // usable, because their handles live in the library's pool and not in the binding.
  mls_bridge_testing::resetBinding();
  useResolver(std::move(overrides));
  runTask(ensureBridge());
}

using Gate = tarn::mls::ffi::test::CoreGate;

// Alice's group with Bob joined.
struct TwoInAGroup {
  // Alice creates the group and so holds leaf 0; Bob, added next, holds leaf 1.
  MlsDevice alice, bob;
  QByteArray group;
};
// Alice merges her own commit so that she and Bob stand at the same epoch once he has joined
// through the welcome. Tests can then send in both directions at once.
TwoInAGroup twoInAGroup() {
  TwoInAGroup two{MlsDevice::create("alice"), MlsDevice::create("bob"), {}};
  two.group = runTask(two.alice.createGroup());
  const FfiPendingCommit add = runTask(two.alice.addMember(two.group, runTask(two.bob.keyPackage())));
  runTask(two.alice.mergePendingCommit(two.group));
  // A missing welcome is passed on as empty bytes and left to joinGroup to refuse. A wrong group
  // id throws, because gtest's ASSERT macros cannot be used in a function that returns a value.
  if (runTask(two.bob.joinGroup(add.welcome.value_or(QByteArray()))) != two.group)
    throw std::runtime_error("bob did not join");
  return two;
}

// Starts each test with a real, freshly bound bridge. Tests that need other entries call rebind
// afterwards, usually once their devices and groups exist, so that the setup traffic is not
// captured.
class MlsClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mls_interface_hash(), 102898661);  // also keeps the entries linked in
    // The cached entries are dropped before binding, as an earlier test may have left replacements
    // in them. gFakeReply is not cleared; tests that use it set it themselves.
    mls_bridge_testing::resetBinding();
    mls_bridge_testing::setSymbolResolver(nullptr);
    gCaptured.clear();
    gHashCalls = gReplyFrees = 0;
    gFakeNegativeLength = false;
    runTask(ensureBridge());
  }
  // The core hook and the resolver are process-wide, so they are removed here even after a failed
  // assertion. The binding itself is left for the next SetUp to reset.
  void TearDown() override {
    core_testing::setCoreHook(nullptr);
    mls_bridge_testing::setSymbolResolver(nullptr);
  }
};

// Not a fixture test: it needs a binding that fails, so it resets and restores the bridge itself.
TEST(MlsClientBinding, HashMismatchLeavesTheBridgeAbsent) {
  mls_bridge_testing::resetBinding();
  useResolver({{"mls_interface_hash", reinterpret_cast<void*>(&wrongHash)}});
  try {
    runTask(ensureBridge());
    FAIL() << "no error";
  } catch (const MlsBridgeStateError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("102898661"), std::string::npos) << text;
    EXPECT_NE(text.find("1234"), std::string::npos) << text;
    // The expected hash has to come before the one found, so a reader of the message can tell
    // which side is which.
    EXPECT_LT(text.find("102898661"), text.find("1234")) << text;
  }
  EXPECT_FALSE(mlsBridgeReady());
  // After a failed binding, synchronous calls and awaited ones report the same state error and do
  // not reach the library.
  EXPECT_THROW(MlsDevice::create("a"), MlsBridgeStateError);
  EXPECT_THROW(safetyNumber("a", "b"), MlsBridgeStateError);
  EXPECT_THROW(runTask(devicePublicKeyFromKeyPackage("kp")), MlsBridgeStateError);
  mls_bridge_testing::setSymbolResolver(nullptr);
  runTask(ensureBridge());  // a later attempt starts again
  EXPECT_TRUE(mlsBridgeReady());
}

// The hash and poster entries are needed while binding, so ensureBridge itself fails on them.
// mls_call_sync is not, so there binding succeeds and the first synchronous call reports the
// missing symbol.
TEST(MlsClientBinding, MissingEntriesNameTheSymbol) {
  for (const char* name : {"mls_interface_hash", "mls_register_reply_poster"}) {
    mls_bridge_testing::resetBinding();
    useResolver({{name, nullptr}});
    try {
      runTask(ensureBridge());
      FAIL() << name;
    } catch (const MlsBridgeArgumentError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("not loaded correctly"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(mlsBridgeReady());
  }
  // Call entries are looked up at first use.
  mls_bridge_testing::resetBinding();
  useResolver({{"mls_call_sync", nullptr}});
  runTask(ensureBridge());
  try {
    safetyNumber("a", "b");
    FAIL();
  } catch (const MlsBridgeArgumentError& e) {
    EXPECT_NE(std::string(e.what()).find("mls_call_sync"), std::string::npos);
  }
  mls_bridge_testing::setSymbolResolver(nullptr);
}

// Both tasks are created before either is run to its end, so the second must share the first one's
// attempt. A third call after success must not ask for the hash again either, and the count stays
// at 1.
TEST(MlsClientBinding, TwoFirstUsersInitialiseOnce) {
  mls_bridge_testing::resetBinding();
  gHashCalls = 0;
  useResolver({{"mls_interface_hash", reinterpret_cast<void*>(&countedHash)}});
  auto first = ensureBridge();
  auto second = ensureBridge();
  runTask(std::move(first));
  runTask(std::move(second));
  EXPECT_EQ(gHashCalls, 1);
  runTask(ensureBridge());
  EXPECT_EQ(gHashCalls, 1);
  mls_bridge_testing::setSymbolResolver(nullptr);
}

TEST_F(MlsClient, EncryptRequestIsTheWorked35Bytes) {
  // Fixes the next handle number before the device is made, so the request's first eight bytes are
  // known: 1 in little-endian order, 01 followed by seven zero bytes.
  Pool::global().setNextNumberForTesting(1);
  MlsDevice dev = MlsDevice::create("alice");
  ASSERT_EQ(dev.address(), 1u);
  EXPECT_EQ(dev.externalSize(), 688);
  QByteArray gid = runTask(dev.createGroup());
  ASSERT_EQ(gid.size(), 16);
  // Capturing starts after createGroup, so encrypt is the one call in the list.
  rebind({{"mls_call_async", reinterpret_cast<void*>(&captureAsync)}});
  QByteArray ct = runTask(dev.encrypt(gid, "abc"));
  EXPECT_FALSE(ct.isEmpty());
  ASSERT_EQ(gCaptured.size(), 1u);
  EXPECT_EQ(gCaptured[0].id, 6);
  // Eight bytes of handle, a four-byte length of 16, the 16-byte group id, a four-byte length of
  // 3, then "abc": 8 + 4 + 16 + 4 + 3 = 35.
  const QByteArray want = QByteArray::fromHex("0100000000000000") + QByteArray::fromHex("10000000") + gid +
                          QByteArray::fromHex("03000000616263");
  EXPECT_EQ(gCaptured[0].data.toHex(), want.toHex());
  EXPECT_EQ(gCaptured[0].data.size(), 35);
  EXPECT_GE(gCaptured[0].capacity, 35);
}

// Empty lists must still write their counts; leaving them out would shift what the library reads
// next. The request is captured before the core sees it, so the checks hold whether the commit is
// accepted or refused.
TEST_F(MlsClient, ChangeMembersWithNothingEncodesTwoZeroCounts) {
  MlsDevice dev = MlsDevice::create("alice");
  QByteArray gid = runTask(dev.createGroup());
  rebind({{"mls_call_async", reinterpret_cast<void*>(&captureAsync)}});
  try {
    runTask(dev.changeMembers(gid, {}, {}));
  } catch (const MlsFfiError&) {
    // whether an empty commit is allowed is the core's matter
  }
  ASSERT_EQ(gCaptured.size(), 1u);
  EXPECT_EQ(gCaptured[0].id, 2);
  EXPECT_EQ(gCaptured[0].data.right(8).toHex(), QByteArray("0000000000000000"));
  // Handle, group id length, group id, and one zero count for each of the two lists: 36 bytes.
  EXPECT_EQ(gCaptured[0].data.size(), 8 + 4 + 16 + 4 + 4);
}

// Feeds hand-written replies through fakeSync and checks both the exception type and that the
// reply was freed exactly once, including where decoding stops halfway.
TEST_F(MlsClient, SyncRepliesDecodeOrFailAndAreAlwaysFreed) {
  struct Case {
    const char* name;
    bool viaCreate;  // a fallible operation; otherwise safetyNumber, which declares no error
    QByteArray reply;
    std::function<void(const std::exception&)> check;
  };
  // The null pointer passed in is never read; its type alone selects the exception class to test
  // for.
  auto isA = [](auto* tag) {
    using T = std::remove_pointer_t<decltype(tag)>;
    return [](const std::exception& e) { EXPECT_NE(dynamic_cast<const T*>(&e), nullptr) << e.what(); };
  };
  // A reply opens with an action byte: 0 a value, 1 an error, 2 end of stream, 3 a panic. Numbers
  // are little-endian. "core error" reads as action 1, four-byte tag 0, four-byte length 2, then
  // "no"; tag 1 is the internal kind, and tag 2 is refused. "short value" promises five bytes and
  // carries none, while "trailing byte" has a complete "A" with one byte left over.
  const std::vector<Case> cases = {
      {"core error", true, QByteArray::fromHex("010000000002000000") + "no",
       [](const std::exception& e) {
         auto* f = dynamic_cast<const MlsFfiError*>(&e);
         ASSERT_NE(f, nullptr);
         EXPECT_EQ(f->kind(), MlsFfiError::Kind::core);
         EXPECT_EQ(f->text(), "no");
         EXPECT_EQ(f->toString(), "MlsFfiError.rejected(field0: no)");
         EXPECT_EQ(*f, MlsFfiError(MlsFfiError::Kind::core, "no"));
       }},
      {"internal error", true, QByteArray::fromHex("010100000001000000") + "x",
       [](const std::exception& e) {
         auto* f = dynamic_cast<const MlsFfiError*>(&e);
         ASSERT_NE(f, nullptr);
         EXPECT_EQ(f->kind(), MlsFfiError::Kind::internal);
         EXPECT_EQ(f->toString(), "MlsFfiError.internal(field0: x)");
       }},
      {"error tag 2", true, QByteArray::fromHex("010200000001000000") + "x", isA((MlsBridgeDecodeError*)nullptr)},
      {"malformed UTF-8", true, QByteArray::fromHex("0100000000020000") + QByteArray::fromHex("00c328"),
       isA((MlsBridgeDecodeError*)nullptr)},
      {"end of stream", true, QByteArray::fromHex("02"), isA((MlsBridgeProtocolError*)nullptr)},
      {"unknown action", true, QByteArray::fromHex("07"), isA((MlsBridgeProtocolError*)nullptr)},
      {"panic", false, QByteArray::fromHex("0304000000") + "boom",
       [](const std::exception& e) {
         ASSERT_NE(dynamic_cast<const MlsBridgeCrash*>(&e), nullptr);
         EXPECT_NE(std::string(e.what()).find("boom"), std::string::npos);
       }},
      {"error from an infallible operation", false, QByteArray::fromHex("010000000001000000") + "x",
       isA((MlsBridgeProtocolError*)nullptr)},
      {"trailing byte", false, QByteArray::fromHex("000100000041") + "z", isA((MlsBridgeDecodeError*)nullptr)},
      {"short value", false, QByteArray::fromHex("0005000000"), isA((MlsBridgeDecodeError*)nullptr)},
      {"empty reply", false, QByteArray(), isA((MlsBridgeDecodeError*)nullptr)},
      {"short device", true, QByteArray::fromHex("000100000000000000"), isA((MlsBridgeDecodeError*)nullptr)},
  };
  rebind({{"mls_call_sync", reinterpret_cast<void*>(&fakeSync)},
          {"mls_reply_free", reinterpret_cast<void*>(&countedReplyFree)}});
  // Compared at the end: a create whose reply fails to decode must not change the number of
  // handles in the pool.
  const size_t handles = Pool::global().size();
  for (const auto& c : cases) {
    gFakeReply = c.reply;
    const int frees = gReplyFrees;
    try {
      if (c.viaCreate) {
        MlsDevice::create("x");
      } else {
        safetyNumber("a", "b");
      }
      ADD_FAILURE() << c.name << ": no error";
    } catch (const std::exception& e) {
      SCOPED_TRACE(c.name);
      c.check(e);
    }
    EXPECT_EQ(gReplyFrees, frees + 1) << c.name;
  }
  gFakeReply = QByteArray::fromHex("00");
  // A length of -1 is rejected as a bad argument before the bytes are decoded, yet the pointer
  // still has to be given back. That makes 12 cases plus this one, 13 frees.
  gFakeNegativeLength = true;
  EXPECT_THROW(safetyNumber("a", "b"), MlsBridgeArgumentError);
  EXPECT_EQ(gReplyFrees, static_cast<int>(cases.size()) + 1);
  EXPECT_EQ(Pool::global().size(), handles);
}

// The same decoding rules reached through a port. The accepted reply is action 0, length 1 and
// byte 41, which yields "A".
TEST_F(MlsClient, AsyncRepliesDecodeOrFail) {
  rebind({{"mls_call_async", reinterpret_cast<void*>(&fakeAsync)}});
  gFakeReply = QByteArray::fromHex("010200000001000000") + "x";
  EXPECT_THROW(runTask(devicePublicKeyFromKeyPackage("kp")), MlsBridgeDecodeError);
  gFakeReply = QByteArray::fromHex("0304000000") + "boom";
  EXPECT_THROW(runTask(devicePublicKeyFromKeyPackage("kp")), MlsBridgeCrash);
  gFakeReply = QByteArray::fromHex("02");
  EXPECT_THROW(runTask(devicePublicKeyFromKeyPackage("kp")), MlsBridgeProtocolError);
  gFakeReply = QByteArray::fromHex("000100000041");
  EXPECT_EQ(runTask(devicePublicKeyFromKeyPackage("kp")), QByteArray("A"));
  // Failing calls must close their reply port just as the successful one does, or ports would pile
  // up.
  EXPECT_EQ(mls_host::openPortCount(), 0u);
}

TEST_F(MlsClient, ThreeConcurrentCallsHoldFourReferences) {
  MlsDevice dev = MlsDevice::create("alice");
  QByteArray gid = runTask(dev.createGroup());
  std::vector<QCoro::Task<QByteArray>> calls;
  {
    Gate gate("encrypt");
    // The calls start when made, not when awaited, and each takes a reference for its request at
    // that moment.
    for (int i = 0; i < 3; ++i) calls.push_back(dev.encrypt(gid, "m"));
    ASSERT_TRUE(gate.waitForCalls(1));
    // One reference belongs to dev and one to each of the three calls, 1 + 3 = 4. It is enough
    // that a single call has reached the core, because the count is raised before that point.
    EXPECT_EQ(Pool::global().count(dev.address()), 4);
  }
  // Awaited after the gate's scope has ended; inside it the core would still be held and the wait
  // could not finish.
  for (auto& c : calls) EXPECT_FALSE(runTask(std::move(c)).isEmpty());
  EXPECT_EQ(Pool::global().count(dev.address()), 1);
}

// Copying a device on App's side adds no pool reference, and a finished synchronous call gives
// back the one it used. When the last copy goes the entry is removed, so count returns no value,
// not zero.
TEST_F(MlsClient, CopiesShareOneReference) {
  quint64 address;
  {
    MlsDevice dev = MlsDevice::create("alice");
    address = dev.address();
    MlsDevice copy = dev;
    EXPECT_EQ(Pool::global().count(address), 1);
    EXPECT_EQ(copy.publicKey(), dev.publicKey());
    EXPECT_EQ(Pool::global().count(address), 1);
  }
  EXPECT_EQ(Pool::global().count(address), std::nullopt);
}

// The same injected exception surfaces in two ways: encrypt can report errors and gives an
// internal MlsFfiError, whereas publicKey declares none and ends in MlsBridgeCrash.
TEST_F(MlsClient, FaultsReachAppAsInternalErrorOrCrash) {
  MlsDevice dev = MlsDevice::create("alice");
  QByteArray gid = runTask(dev.createGroup());
  // Atomic and shared with the hook, since the core may run the operation on another thread than
  // the test's.
  auto armed = std::make_shared<std::atomic<bool>>(true);
  core_testing::setCoreHook([armed](std::string_view op) {
    if ((op == "encrypt" || op == "public_key") && armed->load()) throw std::runtime_error("injected");
  });
  try {
    runTask(dev.encrypt(gid, "m"));
    FAIL();
  } catch (const MlsFfiError& e) {
    EXPECT_EQ(e.kind(), MlsFfiError::Kind::internal);
    EXPECT_EQ(e.text(), "internal error (processing panicked)");
  }
  EXPECT_THROW(dev.publicKey(), MlsBridgeCrash);
  // With the fault switched off the same device must work again: a panic neither poisons the
  // handle nor loses the group.
  armed->store(false);
  EXPECT_FALSE(runTask(dev.encrypt(gid, "m")).isEmpty());
  EXPECT_FALSE(dev.publicKey().isEmpty());
  try {
    runTask(dev.members(QByteArray("nope")));
    FAIL();
  } catch (const MlsFfiError& e) {
    EXPECT_EQ(e.kind(), MlsFfiError::Kind::core);
    EXPECT_EQ(e.text(), "no such group");
  }
}

// The reply may be posted from a library thread, but code after co_await has to continue on the
// application's thread, where Qt objects can be used.
TEST_F(MlsClient, RepliesResumeOnTheEventLoopThread) {
  MlsDevice dev = MlsDevice::create("alice");
  QThread* resumedOn = nullptr;
  // The captures live in this lambda object and not in the coroutine's frame, so it must stay
  // alive until runTask returns.
  auto task = [&]() -> QCoro::Task<void> {
    co_await dev.keyPackage();
    resumedOn = QThread::currentThread();
  };
  runTask(task());
  EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
}

TEST_F(MlsClient, PendingCommitWithoutAddsHasNoWelcome) {
  MlsDevice alice = MlsDevice::create("alice"), bob = MlsDevice::create("bob");
  QByteArray gid = runTask(alice.createGroup());
  FfiPendingCommit add = runTask(alice.addMember(gid, runTask(bob.keyPackage())));
  ASSERT_TRUE(add.welcome.has_value());
  EXPECT_EQ(add.group_id, gid);
  // The add has to be merged before the removal below: until then Bob is not in Alice's tree and
  // leaf 1 does not exist.
  runTask(alice.mergePendingCommit(gid));
  FfiPendingCommit remove = runTask(alice.changeMembers(gid, {1}, {}));
  EXPECT_FALSE(remove.welcome.has_value());
  runTask(alice.clearPendingCommit(gid));
}

// Both messages are encrypted up front, one for each library, because a message can be read once.
TEST_F(MlsClient, AnOlderLibraryReadsTheTextWithoutItsSender) {
  const TwoInAGroup two = twoInAGroup();
  const MlsDevice &alice = two.alice, &bob = two.bob;
  const QByteArray& gid = two.group;
  const QByteArray first = runTask(alice.encrypt(gid, "first"));
  const QByteArray second = runTask(alice.encrypt(gid, "second"));

  // This library names the sender.
  const FfiDecrypted named = runTask(bob.decryptWithSender(gid, first));
  EXPECT_EQ(named.plaintext, QByteArray("first"));
  ASSERT_TRUE(named.sender);
  EXPECT_EQ(named.sender->identity, QByteArray("alice"));

  // An older one refuses the new function: the text comes through the plain read, unnamed.
  rebind({{"mls_call_async", reinterpret_cast<void*>(&olderLibraryAsync)}});
  const FfiDecrypted unnamed = runTask(bob.decryptWithSender(gid, second));
  EXPECT_EQ(unnamed.plaintext, QByteArray("second"));
  EXPECT_FALSE(unnamed.sender);
  // The new function 22 is tried first, and its refusal leads to the plain decrypt, 5. Rebinding
  // also cleared what the client knew of the library, or 22 might not be tried at all.
  ASSERT_EQ(gCaptured.size(), 2u);
  EXPECT_EQ(gCaptured[0].id, 22);
  EXPECT_EQ(gCaptured[1].id, 5);

  // A message the plain read refuses still fails: the fallback hides no error. The refused
  // function is not asked for again.
  gCaptured.clear();
  EXPECT_THROW(runTask(bob.decryptWithSender(gid, second)), MlsFfiError);  // read once only
  ASSERT_EQ(gCaptured.size(), 1u);
  EXPECT_EQ(gCaptured[0].id, 5);
}

TEST_F(MlsClient, ASendGetsTheStateWithItsMessageOrFromAnOlderLibraryApart) {
  const TwoInAGroup two = twoInAGroup();
  const MlsDevice &alice = two.alice, &bob = two.bob;
  const QByteArray& gid = two.group;

  const FfiEncryptedState sent = runTask(alice.encryptAndExport(gid, "first"));
  EXPECT_EQ(runTask(bob.decrypt(gid, sent.ciphertext)), QByteArray("first"));
  ASSERT_TRUE(sent.state);
  // The state returned with the message must equal a separate export made right after it, since
  // nothing has changed the device in between.
  EXPECT_EQ(*sent.state, runTask(alice.exportState()));
  EXPECT_EQ(alice.stateVersion(), sent.version);
  runTask(alice.decrypt(gid, runTask(bob.encrypt(gid, "back"))));
  EXPECT_NE(alice.stateVersion(), sent.version);  // that export is no longer the state
  // An unknown group is a real error and must reach the caller, not be taken for an older library.
  EXPECT_THROW(runTask(alice.encryptAndExport("no group", "x")), MlsFfiError);

  // An older library: the message through the plain encrypt, no state, no version; each refused
  // function is asked for once.
  rebind({{"mls_call_async", reinterpret_cast<void*>(&olderLibraryAsync)},
          {"mls_call_sync", reinterpret_cast<void*>(&olderLibrarySync)}});
  // The first send tries 23, falls back to 6, and the later stateVersion call tries 24. The second
  // send goes straight to 6, and stateVersion answers without a call.
  const std::vector<std::pair<const char*, std::vector<int32_t>>> sends = {
      {"second", {23, 6, 5, 24}},  // bob's decrypt (5) goes through the same entry
      {"third", {6, 5}},
  };
  for (const auto& [text, calls] : sends) {
    gCaptured.clear();
    const FfiEncryptedState plain = runTask(alice.encryptAndExport(gid, text));
    EXPECT_EQ(runTask(bob.decrypt(gid, plain.ciphertext)), QByteArray(text));
    EXPECT_FALSE(plain.state);
    EXPECT_FALSE(alice.stateVersion());
    std::vector<int32_t> ids;
    for (const Captured& c : gCaptured) ids.push_back(c.id);
    EXPECT_EQ(ids, calls) << text;
  }
}

TEST(MlsHostRuntime, PortsTakeOneReplyAndReleaseItOnce) {
  int released = 0;
  // Only counts, as the bytes are on the stack. The same message can therefore be posted
  // repeatedly, and the counter shows how often ownership was given up.
  auto release = [](void* peer, uint8_t*, int32_t) { ++*static_cast<int*>(peer); };
  uint8_t bytes[3] = {0, 1, 2};
  MlsHostMessage m{MLS_HOST_MESSAGE_EXTERNAL_BYTES, bytes, 3, &released, release};
  {
    // Closed before the event loop delivered it: released all the same.
    auto port = std::make_unique<MlsReplyPort>();
    EXPECT_TRUE(mls_host::postMessage(port->number(), &m));
    port.reset();
    tarn::test::spin();
    EXPECT_EQ(released, 1);
  }
  {
    MlsReplyPort port;
    const int64_t number = port.number();
    EXPECT_TRUE(mls_host::postMessage(number, &m));
    EXPECT_EQ(released, 1);  // not before it is read
    std::shared_ptr<MlsReplyBytes> got;
    auto waiter = [&]() -> QCoro::Task<void> { got = co_await port.reply(); };
    runTask(waiter());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->length(), 3);
    // The shared reply object owns the bytes; dropping the last reference runs the release
    // callback, taking the count from 1 to 2.
    got.reset();
    EXPECT_EQ(released, 2);
  }
  MlsReplyPort closed;
  const int64_t gone = closed.number() + 1000;
  EXPECT_FALSE(mls_host::postMessage(gone, &m));  // unknown port: the library frees
  // The port is open this time, so the refusal is due to the message kind 99. A refused message
  // stays with the sender, so release must not run and the count stays at 2.
  MlsHostMessage other{99, bytes, 3, &released, release};
  EXPECT_FALSE(mls_host::postMessage(closed.number(), &other));
  EXPECT_EQ(released, 2);
}

}  // namespace
}  // namespace tarn::chat
