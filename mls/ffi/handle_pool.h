#pragma once
// Counted device handles. App holds handle numbers, never devices; the process-wide pool maps a
// number to a shared DeviceHandle with the count of references held outside the pool. A device
// is destroyed when its entry is gone and no running call shares it any more.
// Threading: every operation may be called from any thread. The pool's lock is held only for the
// map operation, never while a device lock is taken.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <unordered_map>

#include "mls/ffi/mls_device.h"

namespace tarn::mls::ffi {

// The size the library reports for one handle; App uses it only as a memory-accounting hint.
inline constexpr int32_t kDeviceHandleSizeHint = 688;

struct DeviceHandle {
  explicit DeviceHandle(std::unique_ptr<MlsDevice> d);
  // Every bridge call takes it shared; nothing in this interface takes it exclusively.
  std::shared_mutex lock;
  const uint64_t lockOrder;
  const std::unique_ptr<MlsDevice> device;
};

// Raised for a handle number that is not (or no longer) in the pool; the call answers a panic.
struct HandleFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HandlePool {
 public:
  // Numbers run 1 .. kLastNumber and then start again at 1.
  static constexpr uint64_t kLastNumber = 2'147'483'600;

  // The process-wide pool, made on first use and never destroyed.
  static HandlePool& global();

  // Adds an entry with count 1 and returns its number. Skips numbers still in use after the
  // numbering wrapped; throws HandleFault when no number is free.
  uint64_t registerDevice(std::unique_ptr<MlsDevice> device);
  // A share of the handle; the count is unchanged (the caller's retain counted this call).
  std::shared_ptr<DeviceHandle> resolve(uint64_t number) const;
  // False (and nothing changed) for a number that is not in the pool or a count at its limit.
  bool retain(uint64_t number);
  bool release(uint64_t number);

  std::optional<int32_t> count(uint64_t number) const;
  size_t size() const;
  void setNextNumberForTesting(uint64_t next);

 private:
  struct Entry {
    int32_t count;
    std::shared_ptr<DeviceHandle> handle;
  };
  mutable std::shared_mutex mutex_;
  std::unordered_map<uint64_t, Entry> entries_;
  uint64_t next_ = 1;
};

// The reference one call carries: resolved from the pool, released exactly once when the call
// ends (explicitly, or when the lease is destroyed on any other path).
class HandleLease {
 public:
  HandleLease() = default;
  HandleLease(HandlePool& pool, uint64_t number);
  HandleLease(HandleLease&& o) noexcept;
  HandleLease& operator=(HandleLease&&) = delete;
  HandleLease(const HandleLease&) = delete;
  ~HandleLease();

  // Runs f(MlsDevice&) under the handle's shared lock, then releases the reference (also when
  // f throws) and returns f's result.
  template <class F>
  auto run(F&& f) {
    struct Done {
      HandleLease* lease;
      ~Done() { lease->end(); }
    } done{this};
    std::shared_lock lock(handle_->lock);
    return f(*handle_->device);
  }

  void end();

 private:
  HandlePool* pool_ = nullptr;
  uint64_t number_ = 0;
  std::shared_ptr<DeviceHandle> handle_;
};

}  // namespace tarn::mls::ffi
