#pragma once
// App's client of the group-encryption library tarn_mls: the process-wide binding (ensureBridge),
// the counted device handle and one wrapper per library function that App uses.
// Threading: every wrapper runs on the event loop thread. Asynchronous wrappers are tasks that
// complete from the library's reply; synchronous ones block for the library call. Failures are
// thrown: MlsFfiError for the library's own errors, the MlsBridge* types for everything else.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tarn::chat {

class MlsBridgeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Not initialised, initialised twice, or an interface hash that differs.
class MlsBridgeStateError : public MlsBridgeError {
  using MlsBridgeError::MlsBridgeError;
};
// A library entry that is not in the process, or a negative synchronous reply length.
class MlsBridgeArgumentError : public MlsBridgeError {
  using MlsBridgeError::MlsBridgeError;
};
// A reply that does not decode: short, trailing bytes, malformed UTF-8, an unknown error tag.
class MlsBridgeDecodeError : public MlsBridgeError {
  using MlsBridgeError::MlsBridgeError;
};
// A reply action the operation cannot have.
class MlsBridgeProtocolError : public MlsBridgeError {
  using MlsBridgeError::MlsBridgeError;
};
// The library caught a fault outside an operation's guard; carries its crash report.
class MlsBridgeCrash : public MlsBridgeError {
  using MlsBridgeError::MlsBridgeError;
};
// Making a synchronous call failed for another reason; carries the underlying error's text.
class MlsBridgeAbortError : public MlsBridgeError {
  using MlsBridgeError::MlsBridgeError;
};

// The library's error: `core` with the core failure's text, or `internal` when it caught a
// fault inside the operation.
class MlsFfiError : public std::runtime_error {
 public:
  enum class Kind { core = 0, internal = 1 };
  MlsFfiError(Kind kind, QString text);
  Kind kind() const { return kind_; }
  const QString& text() const { return text_; }
  // Named as the library names its variants: "MlsFfiError.rejected(field0: no such group)",
  // "MlsFfiError.internal(field0: …)".
  QString toString() const;
  friend bool operator==(const MlsFfiError& a, const MlsFfiError& b) {
    return a.kind_ == b.kind_ && a.text_ == b.text_;
  }
  friend size_t qHash(const MlsFfiError& e, size_t seed = 0) { return qHashMulti(seed, int(e.kind_), e.text_); }

 private:
  Kind kind_;
  QString text_;
};

struct FfiPendingCommit {
  QByteArray group_id;
  QByteArray commit;
  std::optional<QByteArray> welcome;
};

struct FfiGroupMember {
  quint32 leaf_index = 0;
  QByteArray identity;
  QByteArray signature_key;
};

// A message read with the group member that sent it; none when the library cannot name it.
struct FfiDecrypted {
  QByteArray plaintext;
  std::optional<FfiGroupMember> sender;
};

// A message with the device's state as it stood right after it was made, and that state's
// version; no state from a library that cannot give both in one call.
struct FfiEncryptedState {
  QByteArray ciphertext;
  std::optional<QByteArray> state;
  quint64 version = 0;
};

// Sets up the binding on first use (checks the interface hash, registers the reply poster, the
// host interface and the shutdown hook); returns at once when it is present.
QCoro::Task<void> ensureBridge();
bool mlsBridgeReady();

class MlsReplyReader;

// One device inside the library. Copies share one library reference, released when the last
// copy goes away.
class MlsDevice {
 public:
  static MlsDevice create(const QByteArray& identity);  // MlsDevice.new
  static MlsDevice restore(const QByteArray& state);

  QCoro::Task<FfiPendingCommit> addMember(QByteArray groupId, QByteArray keyPackage) const;
  QCoro::Task<FfiPendingCommit> changeMembers(QByteArray groupId, QList<quint32> removeLeafIndexes,
                                              QList<QByteArray> addKeyPackages) const;
  QCoro::Task<void> clearPendingCommit(QByteArray groupId) const;
  QCoro::Task<QByteArray> createGroup() const;
  QCoro::Task<QByteArray> decrypt(QByteArray groupId, QByteArray ciphertext) const;
  QCoro::Task<FfiDecrypted> decryptWithSender(QByteArray groupId, QByteArray ciphertext) const;
  QCoro::Task<QByteArray> encrypt(QByteArray groupId, QByteArray plaintext) const;
  QCoro::Task<QByteArray> exportState() const;
  QCoro::Task<FfiEncryptedState> encryptAndExport(QByteArray groupId, QByteArray plaintext) const;
  // Moves on with every operation that may have changed the device's state: an exported state
  // whose version is still this one is the state as it stands. Answers at once, even while an
  // operation runs. None from a library that does not count.
  std::optional<quint64> stateVersion() const;
  void forgetGroup(const QByteArray& groupId) const;
  QCoro::Task<QByteArray> joinGroup(QByteArray welcome) const;
  QCoro::Task<QByteArray> keyPackage() const;
  QCoro::Task<QList<FfiGroupMember>> members(QByteArray groupId) const;
  QCoro::Task<void> mergePendingCommit(QByteArray groupId) const;
  QCoro::Task<void> processCommit(QByteArray groupId, QByteArray commit) const;
  QByteArray publicKey() const;

  // The device's number in the library and the memory it reported for accounting.
  quint64 address() const;
  qint32 externalSize() const;

  struct Reference;

 private:
  static MlsDevice readDevice(MlsReplyReader& r, void (*release)(uintptr_t));
  explicit MlsDevice(std::shared_ptr<Reference> ref) : ref_(std::move(ref)) {}
  std::shared_ptr<Reference> ref_;
  friend class MlsCall;
};

QCoro::Task<QByteArray> devicePublicKeyFromKeyPackage(QByteArray keyPackage);
QByteArray safetyNumber(const QByteArray& firstPublicKey, const QByteArray& secondPublicKey);

namespace mls_bridge_testing {
// Where entries are looked up (default: the running process). Null restores the default.
using SymbolResolver = std::function<void*(const char* name)>;
void setSymbolResolver(SymbolResolver resolver);
// Drops the binding so the next ensureBridge starts again.
void resetBinding();
}  // namespace mls_bridge_testing

}  // namespace tarn::chat
