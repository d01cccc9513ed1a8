#include "mls/ffi/mls_device.h"

#include <atomic>
#include <type_traits>

#include "mls/ffi/worker_pool.h"

namespace tarn::mls::ffi {

std::string MlsFfiError::toString() const {
  return std::string(kind == Kind::rejected ? "MlsFfiError.rejected(field0: " : "MlsFfiError.internal(field0: ") +
         text + ")";
}

namespace {

std::atomic<bool> gHookSet{false};
std::mutex gHookMutex;
std::shared_ptr<testing::CoreHook> gHook;

void corePoint(const char* operation) {
  if (!gHookSet.load(std::memory_order_acquire)) return;
  std::shared_ptr<testing::CoreHook> hook;
  {
    std::lock_guard lock(gHookMutex);
    hook = gHook;
  }
  if (hook && *hook) (*hook)(operation);
}

MlsFfiError rejected(const MlsCoreError& e) { return {MlsFfiError::Kind::rejected, e.display()}; }
MlsFfiError internal() { return {MlsFfiError::Kind::internal, std::string(kInternalErrorText)}; }

FfiPendingCommit toFfi(PendingCommit&& pc) {
  return {std::move(pc.group_id), std::move(pc.commit), std::move(pc.welcome)};
}
std::vector<FfiGroupMember> toFfi(std::vector<GroupMember>&& members) {
  std::vector<FfiGroupMember> out;
  out.reserve(members.size());
  for (auto& m : members) out.push_back({m.leaf_index, std::move(m.identity), std::move(m.signature_key)});
  return out;
}
FfiDecrypted toFfi(DecryptedMessage&& m) {
  return {std::move(m.plaintext),
          {m.sender.leaf_index, std::move(m.sender.identity), std::move(m.sender.signature_key)}};
}
template <class T>
T toFfi(T&& v) {
  return std::move(v);
}

template <class R>
struct Mapped;
template <class T>
struct Mapped<Result<T>> {
  using type = FfiResult<std::remove_cvref_t<decltype(toFfi(std::declval<T&&>()))>>;
};
template <>
struct Mapped<Result<void>> {
  using type = FfiResult<Unit>;
};

// Runs a core call that returns Result<T> and maps its outcome; a fault becomes `internal`.
template <class F>
auto mapGuarded(const char* operation, F&& f) {
  using CoreResult = std::remove_cvref_t<std::invoke_result_t<F>>;
  constexpr bool isVoid = std::is_same_v<CoreResult, Result<void>>;
  using Out = typename Mapped<CoreResult>::type;
  try {
    corePoint(operation);
    auto r = f();
    if (!r.ok()) return Out(rejected(r.error()));
    if constexpr (isVoid) {
      return Out(Unit{});
    } else {
      return Out(toFfi(std::move(r).value()));
    }
  } catch (...) {
    // The fault's own message is dropped unread.
    return Out(internal());
  }
}

}  // namespace

template <class F>
auto MlsDevice::guarded(const char* operation, F&& f) {
  std::lock_guard lock(mutex_);
  version_.fetch_add(1, std::memory_order_acq_rel);
  return mapGuarded(operation, [&] { return f(device_); });
}

template <class F>
auto MlsDevice::reading(const char* operation, F&& f) {
  std::lock_guard lock(mutex_);
  return mapGuarded(operation, [&] { return f(device_); });
}

template <class F>
auto MlsDevice::unguarded(const char* operation, F&& f) {
  // lock_guard releases the mutex while a fault unwinds.
  std::lock_guard lock(mutex_);
  corePoint(operation);
  return f(device_);
}

FfiResult<std::unique_ptr<MlsDevice>> MlsDevice::create(Bytes identity) {
  try {
    corePoint("new");
    shareWorkersWithCore();
    auto r = Device::create(identity);
    if (!r.ok()) return rejected(r.error());
    return std::make_unique<MlsDevice>(std::move(r).value());
  } catch (...) {
    return internal();
  }
}

FfiResult<std::unique_ptr<MlsDevice>> MlsDevice::restore(Bytes state) {
  try {
    corePoint("restore");
    shareWorkersWithCore();
    auto r = Device::restore(state);
    if (!r.ok()) return rejected(r.error());
    return std::make_unique<MlsDevice>(std::move(r).value());
  } catch (...) {
    return internal();
  }
}

Bytes MlsDevice::publicKey() {
  return unguarded("public_key", [](Device& d) { return d.publicKey(); });
}

FfiResult<Bytes> MlsDevice::keyPackage() {
  return guarded("key_package", [](Device& d) { return d.keyPackage(); });
}

FfiResult<Bytes> MlsDevice::createGroup() {
  return guarded("create_group", [](Device& d) { return d.createGroup(); });
}

FfiResult<Bytes> MlsDevice::joinGroup(Bytes welcome) {
  return guarded("join_group", [&](Device& d) { return d.joinGroup(welcome); });
}

FfiResult<FfiPendingCommit> MlsDevice::addMember(Bytes groupId, Bytes keyPackage) {
  return guarded("add_member", [&](Device& d) { return d.addMember(groupId, keyPackage); });
}

FfiResult<FfiPendingCommit> MlsDevice::removeMember(Bytes groupId, uint32_t leafIndex) {
  return guarded("remove_member", [&](Device& d) { return d.removeMember(groupId, leafIndex); });
}

FfiResult<FfiPendingCommit> MlsDevice::changeMembers(Bytes groupId, std::vector<uint32_t> removals,
                                                     std::vector<Bytes> additions) {
  return guarded("change_members", [&](Device& d) { return d.changeMembers(groupId, removals, additions); });
}

FfiResult<Unit> MlsDevice::mergePendingCommit(Bytes groupId) {
  return guarded("merge_pending_commit", [&](Device& d) { return d.mergePendingCommit(groupId); });
}

FfiResult<Unit> MlsDevice::clearPendingCommit(Bytes groupId) {
  return guarded("clear_pending_commit", [&](Device& d) { return d.clearPendingCommit(groupId); });
}

FfiResult<Unit> MlsDevice::processCommit(Bytes groupId, Bytes message) {
  return guarded("process_commit", [&](Device& d) { return d.processCommit(groupId, message); });
}

FfiResult<Bytes> MlsDevice::encrypt(Bytes groupId, Bytes plaintext) {
  return guarded("encrypt", [&](Device& d) { return d.encrypt(groupId, plaintext); });
}

FfiResult<Bytes> MlsDevice::decrypt(Bytes groupId, Bytes message) {
  return guarded("decrypt", [&](Device& d) { return d.decrypt(groupId, message); });
}

FfiResult<FfiDecrypted> MlsDevice::decryptWithSender(Bytes groupId, Bytes message) {
  return guarded("decrypt_with_sender", [&](Device& d) { return d.decryptWithSender(groupId, message); });
}

FfiResult<std::vector<FfiGroupMember>> MlsDevice::members(Bytes groupId) {
  return reading("members", [&](Device& d) { return d.members(groupId); });
}

FfiResult<uint32_t> MlsDevice::ownLeafIndex(Bytes groupId) {
  return reading("own_leaf_index", [&](Device& d) { return d.ownLeafIndex(groupId); });
}

std::vector<Bytes> MlsDevice::groupIds() {
  return unguarded("group_ids", [](Device& d) { return d.groupIds(); });
}

void MlsDevice::forgetGroup(Bytes groupId) {
  unguarded("forget_group", [&](Device& d) {
    version_.fetch_add(1, std::memory_order_acq_rel);
    d.forgetGroup(groupId);
  });
}

FfiResult<Bytes> MlsDevice::exportState() {
  return reading("export_state", [](Device& d) { return d.exportState(); });
}

FfiResult<FfiEncryptedState> MlsDevice::encryptAndExport(Bytes groupId, Bytes plaintext) {
  return guarded("encrypt_and_export", [&](Device& d) -> Result<FfiEncryptedState> {
    Result<Bytes> ciphertext = d.encrypt(groupId, plaintext);
    if (!ciphertext.ok()) return ciphertext.error();
    Result<Bytes> state = d.exportState();
    if (!state.ok()) return state.error();
    return FfiEncryptedState{std::move(ciphertext).value(), std::move(state).value(),
                             version_.load(std::memory_order_acquire)};
  });
}

Bytes safetyNumber(Bytes first, Bytes second) {
  corePoint("safety_number");
  Bytes out = mls::safetyNumber(first, second);
  if (out.size() != 32) throw std::logic_error("safety number is not 32 bytes");
  return out;
}

FfiResult<Bytes> devicePublicKeyFromKeyPackage(Bytes keyPackage) {
  return mapGuarded("device_public_key_from_key_package",
                    [&] { return mls::devicePublicKeyFromKeyPackage(keyPackage); });
}

void testing::setCoreHook(CoreHook hook) {
  std::lock_guard lock(gHookMutex);
  gHook = hook ? std::make_shared<CoreHook>(std::move(hook)) : nullptr;
  gHookSet.store(gHook != nullptr, std::memory_order_release);
}

}  // namespace tarn::mls::ffi
