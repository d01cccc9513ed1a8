#pragma once
// The device core: one device's MLS (RFC 9420) identity and groups, narrowed to the operations the
// application needs. Ownership: a Device owns its key store and groups; it is movable, not copyable.
// Threading: a Device has no lock of its own besides its key store's; callers serialise all calls
// into one Device (the bridge holds a mutex). The free functions touch no device. Work per member
// of a large group (signature checks, Welcome secrets) is spread over the task runner of
// mls/core/parallel.h when one is installed; the calling thread takes part and waits for it.
//
// Every operation returns Result<T>: the value or an MlsCoreError. An exception that escapes an
// operation is a fault (a bug or out of memory), never an expected failure.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarn::mls {

using Bytes = std::vector<uint8_t>;
using BytesView = std::span<const uint8_t>;

class MlsCoreError {
 public:
  enum class Kind {
    KeyPackage,
    Group,
    Welcome,
    Commit,
    Message,
    NotApplicationMessage,
    NoSuchGroup,
    Malformed,
    DeviceState,
  };

  MlsCoreError(Kind kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}

  Kind kind() const { return kind_; }
  // The text after the kind's prefix (empty for the kinds that carry none).
  const std::string& text() const { return text_; }
  // "key package: …", "no such group", "malformed bytes: …" and so on.
  std::string display() const;

  bool operator==(const MlsCoreError&) const = default;

 private:
  Kind kind_;
  std::string text_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(MlsCoreError error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const MlsCoreError& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, MlsCoreError> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(MlsCoreError error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const MlsCoreError& error() const { return *error_; }

 private:
  std::optional<MlsCoreError> error_;
};

struct GroupMember {
  uint32_t leaf_index = 0;
  Bytes identity;       // content of a basic credential, empty for any other credential type
  Bytes signature_key;  // the member's Ed25519 public key
  bool operator==(const GroupMember&) const = default;
};

// An application message read, with the member whose leaf signed it.
struct DecryptedMessage {
  Bytes plaintext;
  GroupMember sender;
  bool operator==(const DecryptedMessage&) const = default;
};

struct PendingCommit {
  Bytes group_id;                // the id the caller named
  Bytes commit;                  // TLS-encoded MLSMessage (PrivateMessage)
  std::optional<Bytes> welcome;  // TLS-encoded Welcome itself, present when members were added
};

class KeyPackage;  // a decoded and validated key package (mls/core/messages.h)

class Device {
 public:
  // Device::new of the protocol: a fresh Ed25519 identity key.
  static Result<Device> create(BytesView identity);
  static Result<Device> restore(BytesView state);

  Device(Device&&) noexcept;
  Device& operator=(Device&&) noexcept;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device();

  Bytes publicKey() const;
  const Bytes& identity() const;
  Result<Bytes> keyPackage();
  static Result<std::shared_ptr<const KeyPackage>> parseKeyPackage(BytesView bytes);

  Result<Bytes> createGroup();
  Result<PendingCommit> addMember(BytesView groupId, BytesView keyPackage);
  Result<PendingCommit> removeMember(BytesView groupId, uint32_t leafIndex);
  Result<PendingCommit> changeMembers(BytesView groupId, const std::vector<uint32_t>& removals,
                                      const std::vector<Bytes>& additions);
  Result<void> mergePendingCommit(BytesView groupId);
  Result<void> clearPendingCommit(BytesView groupId);
  Result<void> processCommit(BytesView groupId, BytesView message);
  Result<Bytes> joinGroup(BytesView welcome);
  Result<std::vector<GroupMember>> members(BytesView groupId) const;
  Result<uint32_t> ownLeafIndex(BytesView groupId) const;
  // The group's current epoch (for callers and tests that follow commits).
  Result<uint64_t> epoch(BytesView groupId) const;
  std::vector<Bytes> groupIds() const;
  void forgetGroup(BytesView groupId);

  Result<Bytes> encrypt(BytesView groupId, BytesView plaintext);
  Result<Bytes> decrypt(BytesView groupId, BytesView ciphertext);
  Result<DecryptedMessage> decryptWithSender(BytesView groupId, BytesView ciphertext);

  Result<Bytes> exportState() const;

  struct Impl;

 private:
  explicit Device(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

Result<Bytes> devicePublicKeyFromKeyPackage(BytesView keyPackage);
// SHA-256 over the bytewise smaller key followed by the larger one.
Bytes safetyNumber(BytesView a, BytesView b);

}  // namespace tarn::mls
