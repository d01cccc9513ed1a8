#pragma once
// The bridge's device API: one core Device behind a mutex, with core errors turned into
// MlsFfiError. Threading: every operation may be called from any thread; the mutex serialises
// them. Guarded operations turn a fault (an exception) of the core into `internal`; the
// unguarded ones (publicKey, groupIds, forgetGroup, safetyNumber) let it pass to the caller.
// Arguments are taken by value: the operation owns them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mls/core/device.h"

namespace tarn::mls::ffi {

struct MlsFfiError {
  // The order gives the tags on the wire.
  enum class Kind : int32_t { rejected = 0, internal = 1 };
  Kind kind;
  std::string text;
  bool operator==(const MlsFfiError&) const = default;
  // "MlsFfiError.rejected(field0: no such group)"; log lines use it.
  std::string toString() const;
};

inline constexpr std::string_view kInternalErrorText = "internal error (processing panicked)";

struct Unit {
  bool operator==(const Unit&) const = default;
};

template <class T>
class FfiResult {
 public:
  FfiResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  FfiResult(MlsFfiError error) : v_(std::in_place_index<1>, std::move(error)) {}
  bool ok() const { return v_.index() == 0; }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const MlsFfiError& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, MlsFfiError> v_;
};

struct FfiGroupMember {
  uint32_t leaf_index = 0;
  Bytes identity;
  Bytes signature_key;
  bool operator==(const FfiGroupMember&) const = default;
};

struct FfiDecrypted {
  Bytes plaintext;
  FfiGroupMember sender;
  bool operator==(const FfiDecrypted&) const = default;
};

// An application message with the device's state as it stood right after it was made.
struct FfiEncryptedState {
  Bytes ciphertext;
  Bytes state;
  uint64_t version = 0;  // the stateVersion() that state belongs to
  bool operator==(const FfiEncryptedState&) const = default;
};

struct FfiPendingCommit {
  Bytes group_id;
  Bytes commit;
  std::optional<Bytes> welcome;
  bool operator==(const FfiPendingCommit&) const = default;
};

class MlsDevice {
 public:
  explicit MlsDevice(Device device) : device_(std::move(device)) {}
  MlsDevice(const MlsDevice&) = delete;
  MlsDevice& operator=(const MlsDevice&) = delete;

  static FfiResult<std::unique_ptr<MlsDevice>> create(Bytes identity);
  static FfiResult<std::unique_ptr<MlsDevice>> restore(Bytes state);

  Bytes publicKey();
  FfiResult<Bytes> keyPackage();
  FfiResult<Bytes> createGroup();
  FfiResult<Bytes> joinGroup(Bytes welcome);
  FfiResult<FfiPendingCommit> addMember(Bytes groupId, Bytes keyPackage);
  FfiResult<FfiPendingCommit> removeMember(Bytes groupId, uint32_t leafIndex);
  FfiResult<FfiPendingCommit> changeMembers(Bytes groupId, std::vector<uint32_t> removals,
                                            std::vector<Bytes> additions);
  FfiResult<Unit> mergePendingCommit(Bytes groupId);
  FfiResult<Unit> clearPendingCommit(Bytes groupId);
  FfiResult<Unit> processCommit(Bytes groupId, Bytes message);
  FfiResult<Bytes> encrypt(Bytes groupId, Bytes plaintext);
  FfiResult<Bytes> decrypt(Bytes groupId, Bytes message);
  FfiResult<FfiDecrypted> decryptWithSender(Bytes groupId, Bytes message);
  FfiResult<std::vector<FfiGroupMember>> members(Bytes groupId);
  FfiResult<uint32_t> ownLeafIndex(Bytes groupId);
  std::vector<Bytes> groupIds();
  void forgetGroup(Bytes groupId);
  FfiResult<Bytes> exportState();
  // Encrypts and exports under one hold of the mutex, so a sender that must store its state
  // before it sends has it without another call. A failed export fails the whole operation.
  FfiResult<FfiEncryptedState> encryptAndExport(Bytes groupId, Bytes plaintext);
  // Moves on with every operation that may change the state (failed ones too); an export
  // whose version is still current is the state as it stands. Read without the mutex, so it
  // never waits for a running operation.
  uint64_t stateVersion() const { return version_.load(std::memory_order_acquire); }

 private:
  // Operations that may change the state: the version moves on before they run.
  template <class F>
  auto guarded(const char* operation, F&& f);
  // Operations that only read it.
  template <class F>
  auto reading(const char* operation, F&& f);
  template <class F>
  auto unguarded(const char* operation, F&& f);

  std::mutex mutex_;
  std::atomic<uint64_t> version_{0};
  Device device_;
};

// Never fails; a fault inside passes to the caller.
Bytes safetyNumber(Bytes first, Bytes second);
FfiResult<Bytes> devicePublicKeyFromKeyPackage(Bytes keyPackage);

namespace testing {
// Called with the operation's name ("encrypt", "group_ids", "new", "safety_number", ...) just
// before each core call, inside the same fault guard and under the device mutex. A hook that
// throws stands for a fault of the core; one that blocks holds the device busy. Null removes it.
using CoreHook = std::function<void(std::string_view operation)>;
void setCoreHook(CoreHook hook);
}  // namespace testing

}  // namespace tarn::mls::ffi
