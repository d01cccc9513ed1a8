// The fan-out of per-member work, and the group operations that use it, with real threads: each
// item runs once, a failure on any thread reaches the caller, a runner that never gets to its
// tasks cannot block the caller, and large-group checks find the same faults as one thread does.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "mls/core/device.h"
#include "mls/core/group.h"
#include "mls/core/parallel.h"

namespace tarn::mls {
namespace {

// A small real pool.
class ThreadRunner : public TaskRunner {
 public:
  explicit ThreadRunner(unsigned n) {
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { loop(); });
  }
  ~ThreadRunner() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
    }
    ready_.notify_one();
  }
  unsigned concurrency() const override { return unsigned(threads_.size()); }

 private:
  void loop() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// A runner whose threads are all busy: tasks wait until the test runs them.
class HeldRunner : public TaskRunner {
 public:
  void post(std::function<void()> task) override { held.push_back(std::move(task)); }
  unsigned concurrency() const override { return 4; }
  std::vector<std::function<void()>> held;
};

struct UseRunner {
  explicit UseRunner(TaskRunner* r) { setTaskRunner(r); }
  ~UseRunner() { setTaskRunner(nullptr); }
};

TEST(MlsParallel, EveryItemRunsOnce) {
  ThreadRunner pool(4);
  for (size_t n : {0u, 1u, 7u, 8u, 100u, 5000u}) {
    for (TaskRunner* runner : {static_cast<TaskRunner*>(nullptr), static_cast<TaskRunner*>(&pool)}) {
      UseRunner use(runner);
      std::vector<std::atomic<int>> seen(n);
      std::set<std::thread::id> threads;
      std::mutex m;
      parallelFor(n, [&](size_t i) {
        seen[i].fetch_add(1);
        std::lock_guard lock(m);
        threads.insert(std::this_thread::get_id());
      });
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(seen[i].load(), 1) << "item " << i << " of " << n;
      }
      if (!runner) {
        EXPECT_LE(threads.size(), 1u);
      }
    }
  }
}

TEST(MlsParallel, AFailureOnAnyThreadReachesTheCaller) {
  ThreadRunner pool(4);
  UseRunner use(&pool);
  for (size_t bad : {0u, 500u, 999u}) {
    std::atomic<int> ran{0};
    try {
      parallelFor(1000, [&](size_t i) {
        ran.fetch_add(1);
        if (i == bad) throw ProtocolError("bad item " + std::to_string(i));
      });
      ADD_FAILURE() << "no error for item " << bad;
    } catch (const ProtocolError& e) {
      EXPECT_EQ(std::string(e.what()), "bad item " + std::to_string(bad));
    }
    EXPECT_LE(ran.load(), 1000);
  }
}

TEST(MlsParallel, BusyRunnerDoesNotBlockTheCaller) {
  HeldRunner held;
  UseRunner use(&held);
  std::atomic<int> calls{0};
  std::function<void(size_t)> f = [&](size_t) { calls.fetch_add(1); };
  parallelFor(100, f);  // the caller does all of it
  EXPECT_EQ(calls.load(), 100);
  ASSERT_FALSE(held.held.empty());
  // Helpers that start after the call has returned find nothing left to do.
  for (auto& task : held.held) task();
  EXPECT_EQ(calls.load(), 100);
}

TEST(MlsParallel, NestedFanOutOnTheRunnersOwnThread) {
  ThreadRunner pool(1);
  UseRunner use(&pool);
  std::atomic<int> inner{0};
  std::promise<void> done;
  // The only pool thread runs a job that fans out again and waits for it.
  pool.post([&] {
    parallelFor(64, [&](size_t) { parallelFor(16, [&](size_t) { inner.fetch_add(1); }); });
    done.set_value();
  });
  done.get_future().wait();
  EXPECT_EQ(inner.load(), 64 * 16);
}

// A group of `n` built by one commit of adds, then a removal so that parent nodes carry keys and
// parent hashes.
struct BigGroup {
  Bytes gid{7, 7, 7};
  crypto::KeyPair sig = crypto::signatureGenerate();
  std::optional<Group> group;
  std::vector<KeyPackage> kps;

  explicit BigGroup(int n) {
    LeafNode own;
    own.signature_key = sig.pub;
    own.encryption_key = crypto::hpkeGenerate().pub;
    own.credential.identity = {'o'};
    own.capabilities.versions = {kMls10};
    own.capabilities.cipher_suites = {crypto::kSuite};
    own.capabilities.credentials = {kCredBasic};
    own.lifetime = {0, ~uint64_t(0)};
    own.sign(sig.priv, {}, 0);
    group.emplace(Group::create(gid, own, crypto::hpkeGenerate().priv));
    for (int i = 1; i < n; ++i) {
      Device d = Device::create(Bytes{uint8_t(i), uint8_t(i >> 8)}).value();
      kps.push_back(decode<KeyPackage>(d.keyPackage().value()));
    }
    std::vector<const KeyPackage*> adds;
    for (auto& k : kps) adds.push_back(&k);
    (void)group->commit(adds, {}, sig.priv);
    group->mergePending();
    (void)group->commit({}, {uint32_t(n / 3)}, sig.priv);
    group->mergePending();
  }
};

TEST(MlsParallel, LargeTreeChecksFindTheSameFaults) {
  BigGroup g(300);
  const RatchetTree& good = g.group->tree();
  uint32_t parent = 0;
  for (uint32_t p = 1; p < good.nodeCount() && !parent; p += 2)
    if (good.parentNode(p)) parent = p;
  ASSERT_NE(parent, 0u);

  struct Case {
    const char* name;
    std::function<void(RatchetTree&)> tamper;
    const char* error;  // nullptr: valid
  } cases[] = {
      {"untouched", [](RatchetTree&) {}, nullptr},
      {"leaf signature",
       [](RatchetTree& t) {
         LeafNode l = *t.leaf(250);
         l.signature[3] ^= 1;
         t.setLeaf(250, l);
       },
       "invalid leaf node signature"},
      {"parent hash",
       [&](RatchetTree& t) {
         ParentNode p = *t.parentNode(parent);
         if (p.parent_hash.empty()) p.parent_hash.push_back(0);
         p.parent_hash[0] ^= 1;
         t.setNode(parent, Node(p));
       },
       "parent hash mismatch"},
      {"duplicate key",
       [&](RatchetTree& t) {
         LeafNode l = *t.leaf(0);  // the creator's own leaf, signed again over the copied key
         l.encryption_key = t.leaf(21)->encryption_key;
         l.sign(g.sig.priv, g.gid, 0);
         t.setLeaf(0, l);
       },
       "duplicate encryption key"},
  };
  ThreadRunner pool(4);
  for (auto& c : cases) {
    for (TaskRunner* runner : {static_cast<TaskRunner*>(nullptr), static_cast<TaskRunner*>(&pool)}) {
      UseRunner use(runner);
      RatchetTree t = RatchetTree::decode(good.encode());
      c.tamper(t);
      std::string got;
      try {
        t.validate(g.gid);
      } catch (const ProtocolError& e) {
        got = e.what();
      }
      EXPECT_EQ(got, c.error ? c.error : "") << c.name << (runner ? " on the pool" : " on one thread");
    }
  }
  // The hashes of a tree are the same however they are computed.
  Bytes serial = RatchetTree::decode(good.encode()).treeHash();
  UseRunner use(&pool);
  EXPECT_EQ(RatchetTree::decode(good.encode()).treeHash(), serial);
  EXPECT_EQ(good.treeHash(), serial);
}

TEST(MlsParallel, DevicesJoinAndRefuseAsOnOneThread) {
  ThreadRunner pool(4);
  UseRunner use(&pool);
  Device alice = Device::create(Bytes{'a'}).value();
  Bytes gid = alice.createGroup().value();
  std::vector<Device> others;
  std::vector<Bytes> kps;
  for (int i = 0; i < 60; ++i) {
    others.push_back(Device::create(Bytes{'m', uint8_t(i)}).value());
    kps.push_back(others.back().keyPackage().value());
  }
  // The first refused key package in the caller's order is the answer, wherever it was checked.
  std::vector<Bytes> faulty = kps;
  faulty[41][faulty[41].size() - 5] ^= 1;  // a bad signature
  faulty[17] = Bytes{1, 2, 3};             // not a key package at all
  auto refused = alice.changeMembers(gid, {}, faulty);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), MlsCoreError::Kind::Malformed);
  faulty[17] = kps[17];
  EXPECT_EQ(alice.changeMembers(gid, {}, faulty).error().display(), "key package: invalid key package");

  auto pc = alice.changeMembers(gid, {}, kps);
  ASSERT_TRUE(pc.ok()) << pc.error().display();
  ASSERT_TRUE(alice.mergePendingCommit(gid).ok());
  for (size_t i : {size_t(0), size_t(33), size_t(59)}) {
    auto joined = others[i].joinGroup(*pc.value().welcome);
    ASSERT_TRUE(joined.ok()) << joined.error().display();
    EXPECT_EQ(others[i].members(gid).value(), alice.members(gid).value());
  }
  Bytes ct = others[59].encrypt(gid, Bytes{'h', 'i'}).value();
  EXPECT_EQ(others[33].decrypt(gid, ct).value(), (Bytes{'h', 'i'}));
  EXPECT_EQ(alice.decrypt(gid, ct).value(), (Bytes{'h', 'i'}));
}

}  // namespace
}  // namespace tarn::mls
