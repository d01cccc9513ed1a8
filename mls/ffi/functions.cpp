#include "mls/ffi/functions.h"

#include <array>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace tarn::mls::ffi {

namespace {

uint8_t gPlaceholder;

template <class F>
class LambdaJob final : public CallJob {
 public:
  explicit LambdaJob(F f) : f_(std::move(f)) {}
  WireWriter execute() override { return f_(); }

 private:
  F f_;
};

template <class F>
std::unique_ptr<CallJob> job(F&& f) {
  return std::make_unique<LambdaJob<std::decay_t<F>>>(std::forward<F>(f));
}

void put(WireWriter& w, const Bytes& v) { w.bytes(v); }
void put(WireWriter& w, const std::vector<Bytes>& v) { w.bytesList(v); }
void put(WireWriter& w, const std::vector<FfiGroupMember>& v) { w.members(v); }
void put(WireWriter& w, const FfiPendingCommit& v) { w.pendingCommit(v); }
void put(WireWriter& w, const FfiDecrypted& v) { w.bytes(v.plaintext).member(v.sender); }
void put(WireWriter& w, const FfiEncryptedState& v) { w.bytes(v.ciphertext).bytes(v.state).u64(v.version); }
void put(WireWriter& w, uint32_t v) { w.u32(v); }
void put(WireWriter& w, uint64_t v) { w.u64(v); }
void put(WireWriter&, Unit) {}

template <class T>
WireWriter success(const T& v) {
  WireWriter w;
  w.code(ReplyCode::success);
  put(w, v);
  return w;
}

WireWriter failure(const MlsFfiError& e) {
  WireWriter w;
  w.code(ReplyCode::error).error(e);
  return w;
}

template <class T>
WireWriter outcome(const FfiResult<T>& r) {
  return r.ok() ? success(r.value()) : failure(r.error());
}

// The reply is written before the device is registered, so nothing can fail after the pool
// handed out the reference that the reply carries.
WireWriter newHandle(FfiResult<std::unique_ptr<MlsDevice>> r, HandlePool& pool) {
  if (!r.ok()) return failure(r.error());
  WireWriter w;
  w.code(ReplyCode::success).handle(0, kDeviceHandleSizeHint);
  w.patchU64(1, pool.registerDevice(std::move(r.value())));
  return w;
}

// --- asynchronous functions ---

std::unique_ptr<CallJob> addMember(Request& rq) {
  auto lease = rq.handle();
  auto groupId = rq.bytes();
  auto keyPackage = rq.bytes();
  rq.finish();
  return job([lease = std::move(lease), groupId = std::move(groupId), keyPackage = std::move(keyPackage)]() mutable {
    return outcome(lease.run([&](MlsDevice& d) { return d.addMember(std::move(groupId), std::move(keyPackage)); }));
  });
}

std::unique_ptr<CallJob> changeMembers(Request& rq) {
  auto lease = rq.handle();
  auto groupId = rq.bytes();
  auto removals = rq.u32List();  // leaf indexes come before the key packages
  auto additions = rq.bytesList();
  rq.finish();
  return job([lease = std::move(lease), groupId = std::move(groupId), removals = std::move(removals),
              additions = std::move(additions)]() mutable {
    return outcome(lease.run(
        [&](MlsDevice& d) { return d.changeMembers(std::move(groupId), std::move(removals), std::move(additions)); }));
  });
}

template <FfiResult<Unit> (MlsDevice::*Op)(Bytes)>
std::unique_ptr<CallJob> groupUnit(Request& rq) {
  auto lease = rq.handle();
  auto groupId = rq.bytes();
  rq.finish();
  return job([lease = std::move(lease), groupId = std::move(groupId)]() mutable {
    return outcome(lease.run([&](MlsDevice& d) { return (d.*Op)(std::move(groupId)); }));
  });
}

template <FfiResult<Bytes> (MlsDevice::*Op)()>
std::unique_ptr<CallJob> deviceBytes(Request& rq) {
  auto lease = rq.handle();
  rq.finish();
  return job(
      [lease = std::move(lease)]() mutable { return outcome(lease.run([&](MlsDevice& d) { return (d.*Op)(); })); });
}

template <class R, R (MlsDevice::*Op)(Bytes, Bytes)>
std::unique_ptr<CallJob> groupAndBytes(Request& rq) {
  auto lease = rq.handle();
  auto groupId = rq.bytes();
  auto data = rq.bytes();
  rq.finish();
  return job([lease = std::move(lease), groupId = std::move(groupId), data = std::move(data)]() mutable {
    return outcome(lease.run([&](MlsDevice& d) { return (d.*Op)(std::move(groupId), std::move(data)); }));
  });
}

std::unique_ptr<CallJob> joinGroup(Request& rq) {
  auto lease = rq.handle();
  auto welcome = rq.bytes();
  rq.finish();
  return job([lease = std::move(lease), welcome = std::move(welcome)]() mutable {
    return outcome(lease.run([&](MlsDevice& d) { return d.joinGroup(std::move(welcome)); }));
  });
}

std::unique_ptr<CallJob> members(Request& rq) {
  auto lease = rq.handle();
  auto groupId = rq.bytes();
  rq.finish();
  return job([lease = std::move(lease), groupId = std::move(groupId)]() mutable {
    return outcome(lease.run([&](MlsDevice& d) { return d.members(std::move(groupId)); }));
  });
}

std::unique_ptr<CallJob> removeMember(Request& rq) {
  auto lease = rq.handle();
  auto groupId = rq.bytes();
  const uint32_t leaf = rq.u32();
  rq.finish();
  return job([lease = std::move(lease), groupId = std::move(groupId), leaf]() mutable {
    return outcome(lease.run([&](MlsDevice& d) { return d.removeMember(std::move(groupId), leaf); }));
  });
}

std::unique_ptr<CallJob> publicKeyFromKeyPackage(Request& rq) {
  auto keyPackage = rq.bytes();
  rq.finish();
  return job([keyPackage = std::move(keyPackage)]() mutable {
    return outcome(devicePublicKeyFromKeyPackage(std::move(keyPackage)));
  });
}

// --- synchronous functions ---

WireWriter forgetGroup(Request& rq) {
  auto lease = rq.handle();
  auto groupId = rq.bytes();
  rq.finish();
  lease.run([&](MlsDevice& d) { d.forgetGroup(std::move(groupId)); });
  return success(Unit{});
}

WireWriter groupIds(Request& rq) {
  auto lease = rq.handle();
  rq.finish();
  return success(lease.run([](MlsDevice& d) { return d.groupIds(); }));
}

WireWriter newDevice(Request& rq) {
  auto identity = rq.bytes();
  rq.finish();
  return newHandle(MlsDevice::create(std::move(identity)), rq.pool());
}

WireWriter ownLeafIndex(Request& rq) {
  auto lease = rq.handle();
  auto groupId = rq.bytes();
  rq.finish();
  return outcome(lease.run([&](MlsDevice& d) { return d.ownLeafIndex(std::move(groupId)); }));
}

WireWriter publicKey(Request& rq) {
  auto lease = rq.handle();
  rq.finish();
  return success(lease.run([](MlsDevice& d) { return d.publicKey(); }));
}

WireWriter restore(Request& rq) {
  auto state = rq.bytes();
  rq.finish();
  return newHandle(MlsDevice::restore(std::move(state)), rq.pool());
}

WireWriter stateVersion(Request& rq) {
  auto lease = rq.handle();
  rq.finish();
  return success(lease.run([](MlsDevice& d) { return d.stateVersion(); }));
}

WireWriter safety(Request& rq) {
  auto first = rq.bytes();
  auto second = rq.bytes();
  rq.finish();
  return success(safetyNumber(std::move(first), std::move(second)));
}

constexpr std::array<FunctionEntry, 24> kFunctions{{
    {1, "MlsDevice_add_member", &addMember, nullptr, true},
    {2, "MlsDevice_change_members", &changeMembers, nullptr, true},
    {3, "MlsDevice_clear_pending_commit", &groupUnit<&MlsDevice::clearPendingCommit>, nullptr, true},
    {4, "MlsDevice_create_group", &deviceBytes<&MlsDevice::createGroup>, nullptr, true},
    {5, "MlsDevice_decrypt", &groupAndBytes<FfiResult<Bytes>, &MlsDevice::decrypt>, nullptr, true},
    {6, "MlsDevice_encrypt", &groupAndBytes<FfiResult<Bytes>, &MlsDevice::encrypt>, nullptr, true},
    {7, "MlsDevice_export_state", &deviceBytes<&MlsDevice::exportState>, nullptr, true},
    {8, "MlsDevice_forget_group", nullptr, &forgetGroup, true},
    {9, "MlsDevice_group_ids", nullptr, &groupIds, true},
    {10, "MlsDevice_join_group", &joinGroup, nullptr, true},
    {11, "MlsDevice_key_package", &deviceBytes<&MlsDevice::keyPackage>, nullptr, true},
    {12, "MlsDevice_members", &members, nullptr, true},
    {13, "MlsDevice_merge_pending_commit", &groupUnit<&MlsDevice::mergePendingCommit>, nullptr, true},
    {14, "MlsDevice_new", nullptr, &newDevice, false},
    {15, "MlsDevice_own_leaf_index", nullptr, &ownLeafIndex, true},
    {16, "MlsDevice_process_commit", &groupAndBytes<FfiResult<Unit>, &MlsDevice::processCommit>, nullptr, true},
    {17, "MlsDevice_public_key", nullptr, &publicKey, true},
    {18, "MlsDevice_remove_member", &removeMember, nullptr, true},
    {19, "MlsDevice_restore", nullptr, &restore, false},
    {20, "device_public_key_from_key_package", &publicKeyFromKeyPackage, nullptr, false},
    {21, "safety_number", nullptr, &safety, false},
    // Added after the first interface: a library without it answers "not an asynchronous
    // function" before touching the request, and App then reads with function 5.
    {22, "MlsDevice_decrypt_with_sender", &groupAndBytes<FfiResult<FfiDecrypted>, &MlsDevice::decryptWithSender>,
     nullptr, true},
    // Added the same way: without them App encrypts with function 6 and exports with 7.
    {23, "MlsDevice_encrypt_and_export", &groupAndBytes<FfiResult<FfiEncryptedState>, &MlsDevice::encryptAndExport>,
     nullptr, true},
    {24, "MlsDevice_state_version", nullptr, &stateVersion, true},
}};

}  // namespace

uint8_t* bufferPlaceholder() { return &gPlaceholder; }

void freeBlock(uint8_t* ptr, int32_t length) noexcept {
  if (length > 0 && ptr && ptr != &gPlaceholder) std::free(ptr);
}

Request::Request(uint8_t* buffer, int32_t capacity, int32_t dataLength, HandlePool& pool)
    : buffer_(buffer),
      capacity_(capacity),
      reader_(buffer, dataLength > 0 ? static_cast<size_t>(dataLength) : 0),
      pool_(pool) {
  std::string bad;
  if (dataLength < 0) {
    bad = "negative data length " + std::to_string(dataLength);
  } else if (dataLength > capacity) {
    bad = "data length " + std::to_string(dataLength) + " beyond the capacity " + std::to_string(capacity);
  } else if (dataLength > 0 && (!buffer || buffer == &gPlaceholder)) {
    bad = "request bytes without a buffer";
  }
  if (!bad.empty()) {
    releaseBuffer();  // the destructor does not run for a constructor that throws
    throw WireFault(bad);
  }
}

HandleLease Request::handle() { return HandleLease(pool_, reader_.handleNumber()); }

void Request::finish() {
  reader_.finish();
  releaseBuffer();
}

void Request::releaseBuffer() noexcept { freeBlock(std::exchange(buffer_, nullptr), capacity_); }

const FunctionEntry* findFunction(int32_t id) {
  if (id < 1 || id > static_cast<int32_t>(kFunctions.size())) return nullptr;
  return &kFunctions[static_cast<size_t>(id - 1)];
}

void refuseRequest(const FunctionEntry* fn, uint8_t* buffer, int32_t capacity, int32_t dataLength,
                   HandlePool& pool) noexcept {
  if (fn && fn->takesHandle && buffer && dataLength >= 8 && dataLength <= capacity) {
    try {
      pool.release(WireReader(buffer, 8).handleNumber());
    } catch (...) {
      // A handle that cannot be read or released is the caller's fault; the block is freed below
      // all the same and the refusal is the answer. Nothing may escape across the C boundary,
      // and this library has no log to write to.
    }
  }
  freeBlock(buffer, capacity);
}

WireWriter panicReply(std::string_view function, std::string_view message) {
  std::string text;
  text.reserve(function.size() + 2 + message.size());
  text.append(function).append(": ").append(message);
  WireWriter w;
  w.code(ReplyCode::panic).text(text);
  return w;
}

}  // namespace tarn::mls::ffi
