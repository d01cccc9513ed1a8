// The exported entries as a host drives them: byte-exact replies, malformed requests, handle
// references on every path, posting, the shutdown hook and the request buffers.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "mls/ffi/handle_pool.h"
#include "mls/ffi/mls_device.h"
#include "tests/mls/ffi/bridge_harness.h"
#include "tests/mls/ffi/core_gate.h"

namespace tarn::mls::ffi {
namespace {

using namespace test;

using Gate = CoreGate;

// Polls a condition that another thread makes true; bounded, never a fixed sleep.
bool eventually(const std::function<bool()>& pred) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::get().install();
    testing::setCoreHook(nullptr);
  }
  void TearDown() override {
    testing::setCoreHook(nullptr);
    for (auto n : devices_) mls_device_release(n);
    // A worker gives its call's reference back just after posting the reply.
    EXPECT_TRUE(eventually([] { return HandlePool::global().size() == 0u; }));
  }
  uint64_t newDevice(const std::string& identity) {
    Bytes r = callSync(14, Req().bytes(b(identity)).out);
    Rd rd{r};
    EXPECT_EQ(rd.byte(), 0);
    uint64_t n = rd.u64();
    devices_.push_back(n);
    return n;
  }
  // Async call carrying the device: retained first, as App does. Returns once the worker has
  // also given that reference back (just after it posts the reply).
  Bytes onDevice(int32_t id, uint64_t dev, Req rest = {}) {
    const std::optional<int32_t> before = HandlePool::global().count(dev);
    mls_device_retain(dev);
    Bytes reply = callAsyncWait(id, concat({Req().handle(dev).out, rest.out}));
    EXPECT_TRUE(eventually([&] { return HandlePool::global().count(dev) == before; }));
    return reply;
  }
  Bytes syncOnDevice(int32_t id, uint64_t dev, Req rest = {}) {
    mls_device_retain(dev);
    return callSync(id, concat({Req().handle(dev).out, rest.out}));
  }
  Bytes createGroup(uint64_t dev) {
    Bytes r = onDevice(4, dev);
    Rd rd{r};
    EXPECT_EQ(rd.byte(), 0);
    Bytes gid = rd.bytes();
    EXPECT_TRUE(rd.atEnd());
    return gid;
  }
  size_t groupCount(uint64_t dev) {
    Bytes r = syncOnDevice(9, dev);
    Rd rd{r};
    EXPECT_EQ(rd.byte(), 0);
    return rd.u32();
  }
  std::vector<uint64_t> devices_;
};

bool isPanic(const Bytes& r) { return !r.empty() && r[0] == 3; }
std::string panicText(const Bytes& r) {
  Rd rd{r};
  rd.byte();
  Bytes t = rd.bytes();
  return std::string(t.begin(), t.end());
}

const Bytes kUnit = {0};

TEST_F(Bridge, InterfaceHashIsTheStamp) { EXPECT_EQ(mls_interface_hash(), 102898661); }

TEST_F(Bridge, NewRepliesHandleNumberOneByteForByte) {
  HandlePool::global().setNextNumberForTesting(1);
  Bytes r = callSync(14, Req().bytes(b("alice")).out);
  EXPECT_EQ(r, (Bytes{0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0xB0, 0x02, 0, 0}));
  devices_.push_back(1);
  EXPECT_EQ(HandlePool::global().count(1), 1);
  EXPECT_EQ(HandlePool::global().size(), 1u);
}

TEST_F(Bridge, NoSuchGroupErrorByteForByte) {
  uint64_t dev = newDevice("alice");
  const Bytes want = concat({{0x01, 0, 0, 0, 0, 0x0D, 0, 0, 0}, b("no such group")});
  const Bytes unknown(16, 0x77);
  EXPECT_EQ(onDevice(12, dev, Req().bytes(unknown)), want);               // members, async
  EXPECT_EQ(syncOnDevice(15, dev, Req().bytes(unknown)), want);           // own_leaf_index, sync
  EXPECT_EQ(onDevice(6, dev, Req().bytes(unknown).bytes(b("x"))), want);  // encrypt
}

TEST_F(Bridge, WorkedEncryptRequestOf35Bytes) {
  HandlePool::global().setNextNumberForTesting(1);
  uint64_t dev = newDevice("alice");
  ASSERT_EQ(dev, 1u);
  Bytes gid = createGroup(dev);
  ASSERT_EQ(gid.size(), 16u);
  const Bytes req = concat({{0x01, 0, 0, 0, 0, 0, 0, 0}, {0x10, 0, 0, 0}, gid, {0x03, 0, 0, 0, 0x61, 0x62, 0x63}});
  ASSERT_EQ(req.size(), 35u);
  EXPECT_EQ(req, concat({Req().handle(1).bytes(gid).bytes(b("abc")).out}));
  mls_device_retain(dev);
  Bytes r = callAsyncWait(6, req);
  Rd rd{r};
  ASSERT_EQ(rd.byte(), 0) << panicText(r);
  EXPECT_FALSE(rd.bytes().empty());
  EXPECT_TRUE(rd.atEnd());
  EXPECT_TRUE(eventually([&] { return HandlePool::global().count(dev) == 1; }));
}

TEST_F(Bridge, CreateGroupTakesExactlyTheHandleBytes) {
  uint64_t dev = newDevice("alice");
  mls_device_retain(dev);
  int64_t port = callAsync(4, concat({Req().handle(dev).out, {0}}));
  // Posted before mls_call_async returned.
  auto r = Host::get().peek(port);
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(isPanic(*r));
  EXPECT_NE(panicText(*r).find("MlsDevice_create_group"), std::string::npos) << panicText(*r);
  EXPECT_EQ(groupCount(dev), 0u);
  EXPECT_EQ(HandlePool::global().count(dev), 1);
  createGroup(dev);
  EXPECT_EQ(groupCount(dev), 1u);
}

TEST_F(Bridge, MalformedLaterArgumentsReleaseTheReference) {
  uint64_t dev = newDevice("alice");
  Bytes gid = createGroup(dev);
  struct Case {
    const char* name;
    int32_t id;
    Bytes rest;
  };
  const std::vector<Case> cases = {
      {"remove_member leaf cut to 3 bytes", 18, concat({Req().bytes(gid).out, {1, 0, 0}})},
      {"encrypt plaintext length -1", 6, concat({Req().bytes(gid).out, {0xFF, 0xFF, 0xFF, 0xFF}})},
      {"encrypt trailing byte", 6, concat({Req().bytes(gid).bytes(b("x")).out, {9}})},
      {"change_members count too large", 2, concat({Req().bytes(gid).out, {5, 0, 0, 0}})},
      {"members short group id", 12, {4, 0, 0, 0, 1}},
      {"forget_group without a group id (sync)", 8, {}},
      {"own_leaf_index negative length (sync)", 15, {0x00, 0x00, 0x00, 0x80}},
  };
  for (const auto& c : cases) {
    Bytes r =
        c.id == 8 || c.id == 15 ? syncOnDevice(c.id, dev, Req().raw(c.rest)) : onDevice(c.id, dev, Req().raw(c.rest));
    EXPECT_TRUE(isPanic(r)) << c.name;
    EXPECT_EQ(HandlePool::global().count(dev), 1) << c.name;
  }
  // Nothing was touched.
  Bytes members = onDevice(12, dev, Req().bytes(gid));
  Rd rd{members};
  EXPECT_EQ(rd.byte(), 0);
  EXPECT_EQ(rd.u32(), 1u);
  EXPECT_EQ(groupCount(dev), 1u);
}

TEST_F(Bridge, BadEntryArgumentsGiveOrderlyPanics) {
  uint64_t dev = newDevice("alice");
  struct Case {
    const char* name;
    int32_t id;
    int32_t capacity;
    int32_t dataLength;
    bool async;
    bool givesBackTheReference;  // only where the request could be read as the id's own
  };
  const std::vector<Case> cases = {
      {"unknown id 0", 0, 8, 8, false, false},
      {"unknown id 25", 25, 8, 8, true, false},
      {"async id on the sync entry", 4, 8, 8, false, true},
      {"sync id on the async entry", 9, 8, 8, true, true},
      {"negative data length", 9, 8, -1, false, false},
      {"data beyond the capacity", 4, 8, 9, true, false},
      {"negative capacity", 9, -5, 8, false, false},
  };
  for (const auto& c : cases) {
    uint8_t* buf = mls_buffer_new(8);
    for (int i = 0; i < 8; ++i) buf[i] = static_cast<uint8_t>(dev >> (8 * i));
    mls_device_retain(dev);
    Bytes r;
    if (c.async) {
      int64_t port = Host::get().openPort();
      mls_call_async(c.id, port, buf, c.capacity, c.dataLength);
      r = Host::get().peek(port).value_or(Bytes{});
    } else {
      MlsSyncReply s = mls_call_sync(c.id, buf, c.capacity, c.dataLength);
      r.assign(s.ptr, s.ptr + s.len);
      mls_reply_free(s.ptr, s.len);
    }
    EXPECT_TRUE(isPanic(r)) << c.name;
    EXPECT_EQ(HandlePool::global().count(dev), c.givesBackTheReference ? 1 : 2) << c.name;
    if (!c.givesBackTheReference) mls_device_release(dev);
    if (c.capacity < 0) mls_buffer_free(buf, 8);  // the library cannot know that block's size
  }
  // Null buffers and empty requests.
  EXPECT_TRUE(isPanic(callSync(17, {})));
  MlsSyncReply s = mls_call_sync(17, nullptr, 0, 8);
  EXPECT_TRUE(isPanic(Bytes(s.ptr, s.ptr + s.len)));
  mls_reply_free(s.ptr, s.len);
  mls_deliver_callback_output(1, mls_buffer_new(4), 4, 4);
  EXPECT_EQ(groupCount(dev), 0u);
}

TEST_F(Bridge, UnknownAndReleasedHandlesPanicWithoutATask) {
  uint64_t dev = newDevice("alice");
  mls_device_retain(dev + 100);  // unknown: ignored
  mls_device_release(dev + 100);
  EXPECT_EQ(HandlePool::global().count(dev), 1);
  EXPECT_TRUE(isPanic(callSync(17, Req().handle(dev + 100).out)));

  std::vector<std::string> ops;
  std::mutex m;
  testing::setCoreHook([&](std::string_view op) {
    std::lock_guard lock(m);
    ops.emplace_back(op);
  });
  devices_.clear();
  mls_device_release(dev);
  EXPECT_EQ(HandlePool::global().count(dev), std::nullopt);
  int64_t port = callAsync(4, Req().handle(dev).out);
  auto r = Host::get().peek(port);
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(isPanic(*r));
  EXPECT_NE(panicText(*r).find("no device with handle number"), std::string::npos);
  std::lock_guard lock(m);
  EXPECT_TRUE(ops.empty());
}

TEST_F(Bridge, UnitRepliesAndNeverFailingFunctions) {
  uint64_t alice = newDevice("alice"), bob = newDevice("bob");
  Bytes gid = createGroup(alice);
  EXPECT_EQ(syncOnDevice(8, alice, Req().bytes(b("not held"))), kUnit);  // forget unknown group
  EXPECT_EQ(groupCount(alice), 1u);

  Bytes kpReply = onDevice(11, bob);
  Rd kr{kpReply};
  ASSERT_EQ(kr.byte(), 0);
  Bytes kp = kr.bytes();
  Bytes add = onDevice(1, alice, Req().bytes(gid).bytes(kp));
  Rd ar{add};
  ASSERT_EQ(ar.byte(), 0) << panicText(add);
  EXPECT_EQ(ar.bytes(), gid);
  ar.bytes();
  EXPECT_EQ(ar.byte(), 1);  // welcome present
  ar.bytes();
  EXPECT_TRUE(ar.atEnd());
  EXPECT_EQ(onDevice(3, alice, Req().bytes(gid)), kUnit);  // clear
  Bytes again = onDevice(1, alice, Req().bytes(gid).bytes(kp));
  ASSERT_EQ(again[0], 0);
  EXPECT_EQ(onDevice(13, alice, Req().bytes(gid)), kUnit);  // merge

  // Public keys and the safety number: success only, 32 bytes either way round.
  auto key = [&](uint64_t d) {
    Bytes r = syncOnDevice(17, d);
    Rd rd{r};
    EXPECT_EQ(rd.byte(), 0);
    return rd.bytes();
  };
  Bytes ka = key(alice), kb = key(bob);
  Bytes s1 = callSync(21, Req().bytes(ka).bytes(kb).out), s2 = callSync(21, Req().bytes(kb).bytes(ka).out);
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(s1.size(), 1u + 4u + 32u);
  Bytes fromKp = callAsyncWait(20, Req().bytes(kp).out);
  EXPECT_EQ(fromKp, concat({{0}, Req().bytes(kb).out}));
  Bytes badKp = callAsyncWait(20, Req().bytes(b("junk")).out);
  EXPECT_EQ(badKp[0], 1);
}

TEST_F(Bridge, FailedNewOrRestoreLeavesThePoolUnchanged) {
  const size_t before = HandlePool::global().size();
  Bytes r = callSync(19, Req().bytes(b("not a device state")).out);
  Rd rd{r};
  EXPECT_EQ(rd.byte(), 1);
  EXPECT_EQ(rd.u32(), 0u);  // rejected
  EXPECT_FALSE(rd.bytes().empty());
  EXPECT_EQ(HandlePool::global().size(), before);
  testing::setCoreHook([](std::string_view op) {
    if (op == "new") throw std::runtime_error("injected");
  });
  EXPECT_EQ(callSync(14, Req().bytes(b("x")).out),
            concat({{0x01, 0x01, 0, 0, 0, 0x24, 0, 0, 0}, b("internal error (processing panicked)")}));
  EXPECT_EQ(HandlePool::global().size(), before);
}

TEST_F(Bridge, GuardedFaultIsAnInternalErrorReply) {
  uint64_t dev = newDevice("alice");
  Bytes gid = createGroup(dev);
  auto armed = std::make_shared<std::atomic<bool>>(true);
  testing::setCoreHook([armed](std::string_view op) {
    if (op == "encrypt" && armed->exchange(false)) throw std::runtime_error("secret detail");
  });
  Bytes r = onDevice(6, dev, Req().bytes(gid).bytes(b("m")));
  EXPECT_EQ(r, concat({{0x01, 0x01, 0, 0, 0, 0x24, 0, 0, 0}, b("internal error (processing panicked)")}));
  Bytes next = onDevice(6, dev, Req().bytes(gid).bytes(b("m")));
  EXPECT_EQ(next[0], 0);
  EXPECT_EQ(HandlePool::global().count(dev), 1);
}

TEST_F(Bridge, UnguardedFaultIsAPanicReplyAndTheDeviceStaysUsable) {
  uint64_t dev = newDevice("alice");
  createGroup(dev);
  for (const char* op : {"group_ids", "public_key", "forget_group", "safety_number"}) {
    testing::setCoreHook([op](std::string_view name) {
      if (name == op) throw std::runtime_error("injected fault");
    });
    Bytes r;
    if (std::string_view(op) == "group_ids") r = syncOnDevice(9, dev);
    if (std::string_view(op) == "public_key") r = syncOnDevice(17, dev);
    if (std::string_view(op) == "forget_group") r = syncOnDevice(8, dev, Req().bytes(b("g")));
    if (std::string_view(op) == "safety_number") r = callSync(21, Req().bytes(b("a")).bytes(b("b")).out);
    testing::setCoreHook(nullptr);
    ASSERT_TRUE(isPanic(r)) << op;
    EXPECT_NE(panicText(r).find("injected fault"), std::string::npos) << op;
    EXPECT_EQ(HandlePool::global().count(dev), 1) << op;
    EXPECT_EQ(groupCount(dev), 1u) << op;
  }
}

TEST_F(Bridge, ReleaseWhileACallIsInFlight) {
  uint64_t dev = newDevice("alice");
  Bytes gid = createGroup(dev);
  std::weak_ptr<DeviceHandle> weak = HandlePool::global().resolve(dev);
  int64_t port;
  {
    Gate gate("encrypt");
    mls_device_retain(dev);
    port = callAsync(6, Req().handle(dev).bytes(gid).bytes(b("late")).out);
    ASSERT_TRUE(gate.waitForCalls(1));
    devices_.clear();
    mls_device_release(dev);  // App's own reference
    EXPECT_EQ(HandlePool::global().count(dev), 1);
    EXPECT_FALSE(weak.expired());
  }
  auto r = Host::get().wait(port);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ((*r)[0], 0);
  EXPECT_EQ(HandlePool::global().count(dev), std::nullopt);
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(isPanic(callAsyncWait(4, Req().handle(dev).out)));
}

TEST_F(Bridge, ConcurrentCallsEachCarryAReference) {
  uint64_t dev = newDevice("alice");
  Bytes gid = createGroup(dev);
  std::vector<int64_t> ports;
  {
    Gate gate("encrypt");
    for (int i = 0; i < 3; ++i) {
      mls_device_retain(dev);
      ports.push_back(callAsync(6, Req().handle(dev).bytes(gid).bytes(b("m")).out));
    }
    ASSERT_TRUE(gate.waitForCalls(1));
    EXPECT_EQ(HandlePool::global().count(dev), 4);
  }
  for (auto p : ports) {
    auto r = Host::get().wait(p);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ((*r)[0], 0);
  }
  // Each worker gives its reference back just after posting its reply.
  EXPECT_TRUE(eventually([&] { return HandlePool::global().count(dev) == 1; }));
}

TEST_F(Bridge, ClosedPortStillRunsTheOperation) {
  uint64_t dev = newDevice("alice");
  int64_t port = Host::get().openPort();
  Host::get().closePort(port);
  const int postsBefore = Host::get().postCalls();
  mls_device_retain(dev);
  Bytes req = Req().handle(dev).out;
  mls_call_async(4, port, libraryBuffer(req), 8, 8);
  // The refused reply is freed by the library; the group exists all the same.
  ASSERT_TRUE(eventually([&] { return Host::get().postCalls() > postsBefore; }));
  EXPECT_EQ(groupCount(dev), 1u);
  EXPECT_FALSE(Host::get().peek(port).has_value());
}

TEST_F(Bridge, NoPosterDropsTheReply) {
  uint64_t dev = newDevice("alice");
  mls_register_reply_poster(nullptr);
  mls_device_retain(dev);
  callAsync(4, Req().handle(dev).out);
  mls_device_retain(dev);
  callAsync(4, Req().handle(dev).bytes(b("trailing")).out);  // a panic without a poster
  // Synchronous calls wait on the device mutex, so the group is there once it was made.
  EXPECT_TRUE(eventually([&] { return groupCount(dev) == 1; }));
}

TEST_F(Bridge, AfterTheLastShutdownHookRepliesAreDiscarded) {
  uint64_t dev = newDevice("alice");
  MlsShutdownHook first = mls_create_shutdown_hook(), second = mls_create_shutdown_hook();
  first(nullptr);
  mls_device_retain(dev);
  ASSERT_TRUE(Host::get().wait(callAsync(4, Req().handle(dev).out)).has_value());  // one host left
  second(nullptr);
  const int posts = Host::get().postCalls();
  mls_device_retain(dev);
  int64_t port = callAsync(4, Req().handle(dev).out);
  EXPECT_TRUE(eventually([&] { return groupCount(dev) == 2; }));
  // The worker gives the call's reference back just after the group exists.
  EXPECT_TRUE(eventually([&] { return HandlePool::global().count(dev) == 1; }));
  EXPECT_EQ(Host::get().postCalls(), posts);
  EXPECT_FALSE(Host::get().peek(port).has_value());
  second(nullptr);  // an extra call changes nothing
}

TEST_F(Bridge, TwoCallsOnOneDeviceBothReply) {
  uint64_t dev = newDevice("alice");
  mls_device_retain(dev);
  mls_device_retain(dev);
  int64_t p1 = callAsync(11, Req().handle(dev).out), p2 = callAsync(4, Req().handle(dev).out);
  auto r1 = Host::get().wait(p1), r2 = Host::get().wait(p2);
  ASSERT_TRUE(r1 && r2);
  EXPECT_EQ((*r1)[0], 0);
  EXPECT_EQ((*r2)[0], 0);
}

TEST(BridgeBuffers, NewResizeAndFree) {
  uint8_t* empty = mls_buffer_new(0);
  EXPECT_NE(empty, nullptr);
  mls_buffer_free(empty, 0);
  mls_buffer_free(empty, 5);  // the placeholder is never freed
  EXPECT_EQ(mls_buffer_new(-1), nullptr);

  uint8_t* p = mls_buffer_new(8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], 0);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(i + 1);
  p = mls_buffer_resize(p, 8, 16);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], i + 1);
  for (int i = 8; i < 16; ++i) EXPECT_EQ(p[i], 0);
  p = mls_buffer_resize(p, 16, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], i + 1);
  EXPECT_EQ(mls_buffer_resize(p, 4, -1), nullptr);  // refused; p is still ours
  p = mls_buffer_resize(p, 4, 0);
  EXPECT_EQ(p, empty);
  p = mls_buffer_resize(p, 0, 3);
  EXPECT_NE(p, empty);
  mls_buffer_free(p, 3);
}

TEST(BridgeHostApi, InitTakesOnlyMajorVersionTwo) {
  auto post = +[](int64_t, MlsHostMessage*) { return true; };
  auto newPort = +[]() -> int64_t { return 7; };
  MlsHostFunction fns[] = {{"post_message", reinterpret_cast<void*>(post)},
                           {"new_port", reinterpret_cast<void*>(newPort)},
                           {nullptr, nullptr},
                           {"unknown", nullptr}};
  MlsHostInitData wrong{3, 0, 4, fns};
  EXPECT_EQ(mls_init_host_api(&wrong), -1);
  EXPECT_EQ(mls_init_host_api(nullptr), -1);
  MlsHostInitData data{MLS_HOST_API_MAJOR, 0, 4, fns};
  EXPECT_EQ(mls_init_host_api(&data), 0);
  EXPECT_EQ(mls_host_post_message, post);
  EXPECT_EQ(mls_host_new_port, newPort);
  EXPECT_EQ(mls_host_close_port, nullptr);  // missing from the data: stays empty
}

}  // namespace
}  // namespace tarn::mls::ffi
