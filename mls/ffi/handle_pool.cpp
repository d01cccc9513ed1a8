#include "mls/ffi/handle_pool.h"

#include <cstdio>
#include <limits>
#include <mutex>
#include <string>

#include "mls/ffi/warning.h"

namespace tarn::mls::ffi {

namespace {
std::atomic<uint64_t> gLockOrder{0};
}

void warn(std::string_view line) noexcept {
  std::fprintf(stderr, "tarn_mls: warning: %.*s\n", static_cast<int>(line.size()), line.data());
}

DeviceHandle::DeviceHandle(std::unique_ptr<MlsDevice> d)
    : lockOrder(gLockOrder.fetch_add(1, std::memory_order_relaxed)), device(std::move(d)) {}

HandlePool& HandlePool::global() {
  // Never destroyed: worker threads may still release handles while the process exits.
  static HandlePool* pool = new HandlePool;
  return *pool;
}

uint64_t HandlePool::registerDevice(std::unique_ptr<MlsDevice> device) {
  auto handle = std::make_shared<DeviceHandle>(std::move(device));
  std::unique_lock lock(mutex_);
  // After a wrap-around a number may still be live: skip it rather than replace the entry.
  for (uint64_t tries = 0; tries < kLastNumber; ++tries) {
    const uint64_t number = next_;
    next_ = next_ < kLastNumber ? next_ + 1 : 1;
    if (entries_.try_emplace(number, Entry{1, handle}).second) return number;
  }
  throw HandleFault("no free device handle number");
}

std::shared_ptr<DeviceHandle> HandlePool::resolve(uint64_t number) const {
  std::shared_lock lock(mutex_);
  auto it = entries_.find(number);
  if (it == entries_.end()) throw HandleFault("no device with handle number " + std::to_string(number));
  return it->second.handle;
}

bool HandlePool::retain(uint64_t number) {
  std::unique_lock lock(mutex_);
  auto it = entries_.find(number);
  if (it == entries_.end()) {
    lock.unlock();
    warn("retain of unknown device handle " + std::to_string(number) + " ignored");
    return false;
  }
  if (it->second.count == std::numeric_limits<int32_t>::max()) {
    lock.unlock();
    warn("retain of device handle " + std::to_string(number) + " at its limit ignored");
    return false;
  }
  ++it->second.count;
  return true;
}

bool HandlePool::release(uint64_t number) {
  std::shared_ptr<DeviceHandle> last;  // dropped after the lock: a device may die here
  {
    std::unique_lock lock(mutex_);
    auto it = entries_.find(number);
    if (it == entries_.end()) {
      lock.unlock();
      warn("release of unknown device handle " + std::to_string(number) + " ignored");
      return false;
    }
    if (--it->second.count == 0) {
      last = std::move(it->second.handle);
      entries_.erase(it);
    }
  }
  return true;
}

std::optional<int32_t> HandlePool::count(uint64_t number) const {
  std::shared_lock lock(mutex_);
  auto it = entries_.find(number);
  if (it == entries_.end()) return std::nullopt;
  return it->second.count;
}

size_t HandlePool::size() const {
  std::shared_lock lock(mutex_);
  return entries_.size();
}

void HandlePool::setNextNumberForTesting(uint64_t next) {
  std::unique_lock lock(mutex_);
  next_ = next;
}

HandleLease::HandleLease(HandlePool& pool, uint64_t number)
    : pool_(&pool), number_(number), handle_(pool.resolve(number)) {}

HandleLease::HandleLease(HandleLease&& o) noexcept
    : pool_(std::exchange(o.pool_, nullptr)), number_(o.number_), handle_(std::move(o.handle_)) {}

HandleLease::~HandleLease() { end(); }

void HandleLease::end() {
  if (!pool_) return;
  std::exchange(pool_, nullptr)->release(number_);
  handle_.reset();
}

}  // namespace tarn::mls::ffi
