/*
 * Binds App to the tarn_mls library at run time and turns each MlsDevice method into one library
 * call. ensureBridge checks the interface hash and fills the process-wide binding slot; until then
 * the wrappers throw from requireBinding. A wrapper writes its arguments with MlsCall, sends them
 * under a function id through asyncCall or syncCall, and has decodeReply read the answer with
 * MlsReplyReader into a value or an exception. Ownership moves with the data: a request's buffer
 * and device references pass to the library at sending, and a device reference in a reply passes
 * to the new handle. Two later additions to the library have fallbacks for when it lacks them, and
 * the binding remembers such gaps.
 */
#include "app/chat/service/mls_bridge.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringDecoder>
#include <QtCore/QThread>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/chat/service/mls_host_runtime.h"
#include "mls/ffi/tarn_mls.h"

namespace tarn::chat {

namespace {

using HashFn = int32_t (*)();
using CallAsyncFn = void (*)(int32_t, int64_t, uint8_t*, int32_t, int32_t);
using CallSyncFn = MlsSyncReply (*)(int32_t, uint8_t*, int32_t, int32_t);
using HandleFn = void (*)(uintptr_t);
using BufferNewFn = uint8_t* (*)(int32_t);
using BufferResizeFn = uint8_t* (*)(uint8_t*, int32_t, int32_t);
using BufferFreeFn = void (*)(uint8_t*, int32_t);
using RegisterPosterFn = void (*)(MlsPostFn);
using InitHostApiFn = intptr_t (*)(void*);
using CreateHookFn = MlsShutdownHook (*)();

// Function ids of the library's function table.
enum FunctionId : int32_t {
  // The values go over the call interface as they are, so an entry must keep its number even when
  // others are added or removed; 9, 15 and 18 have no entry here.
  kAddMember = 1,
  kChangeMembers = 2,
  kClearPendingCommit = 3,
  kCreateGroup = 4,
  kDecrypt = 5,
  kEncrypt = 6,
  kExportState = 7,
  kForgetGroup = 8,
  kJoinGroup = 10,
  kKeyPackage = 11,
  kMembers = 12,
  kMergePendingCommit = 13,
  kNew = 14,
  kProcessCommit = 16,
  kPublicKey = 17,
  kRestore = 19,
  kPublicKeyFromKeyPackage = 20,
  kSafetyNumber = 21,
  kDecryptWithSender = 22,
  kEncryptAndExport = 23,
  kStateVersion = 24,
};

// Says whether an operation may answer with its own error (reply action 1). Passing kInfallible
// for one that does turns that answer into MlsBridgeProtocolError instead of MlsFfiError.
constexpr bool kFallible = true;
constexpr bool kInfallible = false;

mls_bridge_testing::SymbolResolver& resolver() {
  static mls_bridge_testing::SymbolResolver r;
  return r;
}

// An installed resolver replaces the process lookup entirely; there is no second try with dlsym
// when it returns null.
void* findSymbol(const char* name) {
  if (resolver()) return resolver()(name);
  return dlsym(RTLD_DEFAULT, name);
}

// The cast to Fn is unchecked, so each name must be asked for with the signature the library
// really gives it. A missing entry throws and never yields a null function.
template <class Fn>
Fn lookup(const char* name, bool duringInit) {
  void* p = findSymbol(name);
  if (!p) {
    QString text = QStringLiteral("library entry %1 not found").arg(QLatin1String(name));
    if (duringInit) text += QStringLiteral(" (the tarn_mls library is not loaded correctly)");
    throw MlsBridgeArgumentError(text.toStdString());
  }
  return reinterpret_cast<Fn>(p);
}

// Resolved entries; the call and reference entries are looked up at their first use.
class Binding {
 public:
  // The cache is keyed by name alone, so one name must always be used with one Fn. A failed lookup
  // throws before anything is stored, so the next use searches again.
  template <class Fn>
  Fn entry(const char* name) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    if (it == entries_.end()) it = entries_.emplace(name, reinterpret_cast<void*>(lookup<Fn>(name, false))).first;
    return reinterpret_cast<Fn>(it->second);
  }
  // Functions the library answered it does not have (addedAsyncCall, stateVersion).
  bool lacks(int32_t id) const {
    std::lock_guard lock(mutex_);
    return lacking_.count(id) != 0;
  }
  // The mark lasts as long as this Binding; after a reset the library is asked afresh.
  void markLacking(int32_t id) const {
    std::lock_guard lock(mutex_);
    lacking_.insert(id);
  }

 private:
  mutable std::mutex mutex_;
  mutable std::map<std::string, void*> entries_;
  mutable std::set<int32_t> lacking_;
};

std::unique_ptr<Binding>& bindingSlot() {
  static std::unique_ptr<Binding> slot;
  return slot;
}

// Holds one hook for each initialisation that got that far, and resetBinding leaves them in place,
// so they still run at shutdown.
std::vector<MlsShutdownHook>& shutdownHooks() {
  static std::vector<MlsShutdownHook> hooks;
  return hooks;
}

// Empties the list before the first hook runs, so a hook cannot be run twice.
void runShutdownHooks() {
  for (MlsShutdownHook hook : std::exchange(shutdownHooks(), {})) hook(nullptr);
}

// The thread check is an assertion, so it vanishes in builds without assertions, and it lets calls
// through when there is no application object. The returned reference is valid only until the
// binding is reset, so a coroutine should fetch it again after a suspension.
const Binding& requireBinding() {
  Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
  if (!bindingSlot()) throw MlsBridgeStateError("the group-encryption bridge has not been initialised");
  return *bindingSlot();
}

// Runs without suspending, so two first users on the event loop cannot both get here.
void initialise() {
  // The hash comes first: with a different interface the ids, signatures and encodings used below
  // could not be relied on.
  const int32_t hash = lookup<HashFn>("mls_interface_hash", true)();
  if (hash != TARN_MLS_INTERFACE_HASH) {
    throw MlsBridgeStateError(QStringLiteral("interface hash mismatch: App has %1, the library has %2; the two "
                                             "sides are out of step")
                                  .arg(TARN_MLS_INTERFACE_HASH)
                                  .arg(hash)
                                  .toStdString());
  }
  // All three entries are resolved before any is called, so a missing one throws before the
  // library has been given anything.
  auto registerPoster = lookup<RegisterPosterFn>("mls_register_reply_poster", true);
  auto initHostApi = lookup<InitHostApiFn>("mls_init_host_api", true);
  auto createHook = lookup<CreateHookFn>("mls_create_shutdown_hook", true);
  auto binding = std::make_unique<Binding>();
  registerPoster(&mls_host::postMessage);
  if (initHostApi(mls_host::initData()) != 0) throw MlsBridgeStateError("the library refused the host interface");
  // The routine is added only while the list is empty. Initialising, resetting and initialising
  // again therefore leaves two hooks but one routine.
  if (shutdownHooks().empty()) qAddPostRoutine(&runShutdownHooks);
  shutdownHooks().push_back(createHook());
  if (bindingSlot()) throw MlsBridgeStateError("the group-encryption bridge must not be initialised twice");
  // Installed last, so a failure in any step above leaves the slot empty: requireBinding keeps
  // refusing, and a later ensureBridge starts over.
  bindingSlot() = std::move(binding);
}

// --- replies ---

}  // namespace

class MlsReplyReader {
 public:
  // Borrows the bytes, which must outlive the reader. The values it returns are copies and may
  // outlive both.
  MlsReplyReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}

  uint8_t byte() {
    need(1);
    return data_[pos_++];
  }
  // Least significant byte first, whatever the host's byte order: 01 02 00 00 reads as 1 + 2 * 256
  // = 513.
  quint32 u32() {
    need(4);
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) v |= quint32(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
  }
  qint32 i32() { return static_cast<qint32>(u32()); }
  quint64 u64() {
    need(8);
    quint64 v = 0;
    for (int i = 0; i < 8; ++i) v |= quint64(data_[pos_ + i]) << (8 * i);
    pos_ += 8;
    return v;
  }
  // A signed 32-bit length, then that many bytes. The sign is checked before the cast to size_t,
  // where -1 would become a huge count. The constructor used copies the data, which matters
  // because the reply's memory is given back after decoding.
  QByteArray bytes() {
    const qint32 n = i32();
    if (n < 0) throw MlsBridgeDecodeError("negative length in the reply");
    need(static_cast<size_t>(n));
    QByteArray out(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += static_cast<size_t>(n);
    return out;
  }
  QString text() {
    const QByteArray raw = bytes();
    // Stateless makes a character cut off at the end count as an error instead of being held back
    // for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // Decoding happens on the conversion to QString, so hasError means something only after this
    // line.
    QString s = decoder.decode(raw);
    if (decoder.hasError()) throw MlsBridgeDecodeError("malformed UTF-8 text in the reply");
    return s;
  }
  // Leftover bytes mean that the two sides disagree on the layout, so a value that seemed to read
  // well is rejected too.
  void finish() const {
    if (pos_ != length_) throw MlsBridgeDecodeError("bytes left after the end of the reply");
  }

 private:
  // Every read checks here before it moves, so pos_ never passes length_ and the subtraction
  // cannot wrap. Writing it as pos_ + n could overflow for a large n.
  void need(size_t n) const {
    if (length_ - pos_ < n) throw MlsBridgeDecodeError("reply too short");
  }
  const uint8_t* data_;
  size_t length_;
  size_t pos_ = 0;
};

namespace {

// The first byte of a reply chooses its form: 0 is a value, 1 the operation's own error, 3 a crash
// report; others, such as 2, are refused. For example 01, 00 00 00 00, 02 00 00 00, 6E 6F is an
// error with tag 0 and the two-byte text "no", thrown as MlsFfiError of kind core.
template <class T, class Decode>
T decodeReply(const uint8_t* data, size_t length, bool fallible, Decode&& value) {
  MlsReplyReader r(data, length);
  const uint8_t action = r.byte();
  switch (action) {
    case 0: {
      if constexpr (std::is_void_v<T>) {
        value(r);
        r.finish();
        return;
      } else {
        // Kept in a local so that, if finish throws, a device handle already built is destroyed
        // and gives its reference back.
        T out = value(r);
        r.finish();
        return out;
      }
    }
    case 1: {
      if (!fallible) throw MlsBridgeProtocolError("error reply from an operation that declares no error");
      const qint32 tag = r.i32();
      QString text = r.text();
      r.finish();
      if (tag == 0) throw MlsFfiError(MlsFfiError::Kind::core, text);
      if (tag == 1) throw MlsFfiError(MlsFfiError::Kind::internal, text);
      throw MlsBridgeDecodeError(QStringLiteral("unknown error tag %1").arg(tag).toStdString());
    }
    case 3: {
      QString text = r.text();
      r.finish();
      throw MlsBridgeCrash(QStringLiteral("tarn_mls crashed: %1").arg(text).toStdString());
    }
    default:
      throw MlsBridgeProtocolError(QStringLiteral("unsupported reply action %1").arg(action).toStdString());
  }
}

FfiGroupMember readMember(MlsReplyReader& r) {
  FfiGroupMember m;
  m.leaf_index = r.u32();
  m.identity = r.bytes();
  m.signature_key = r.bytes();
  return m;
}

// Space is not reserved from the count, which is still unproven. Each member takes at least 12
// bytes (an index and two lengths), so a count too large for the reply soon ends in "reply too
// short".
QList<FfiGroupMember> readMembers(MlsReplyReader& r) {
  const qint32 n = r.i32();
  if (n < 0) throw MlsBridgeDecodeError("negative count in the reply");
  QList<FfiGroupMember> out;
  for (qint32 i = 0; i < n; ++i) out.push_back(readMember(r));
  return out;
}

FfiEncryptedState readEncryptedState(MlsReplyReader& r) {
  FfiEncryptedState out;
  out.ciphertext = r.bytes();
  out.state = r.bytes();
  out.version = r.u64();
  return out;
}

quint64 readU64(MlsReplyReader& r) { return r.u64(); }

// On this path the sender is always set; it stays empty only in the fallback of decryptWithSender.
FfiDecrypted readDecrypted(MlsReplyReader& r) {
  FfiDecrypted d;
  d.plaintext = r.bytes();
  d.sender = readMember(r);
  return d;
}

// The library's answer to a function id it does not have; it refuses before reading the request.
bool isMissingFunction(const MlsBridgeCrash& e) {
  // Searches within the text because decodeReply puts "tarn_mls crashed: " in front of the
  // library's message. The match depends on the library's wording: with other words the crash
  // would reach the caller and no fallback would run.
  const std::string_view text(e.what());
  return text.find("is not an asynchronous function") != std::string_view::npos ||
         text.find("is not a synchronous function") != std::string_view::npos;
}

FfiPendingCommit readPendingCommit(MlsReplyReader& r) {
  FfiPendingCommit pc;
  pc.group_id = r.bytes();
  pc.commit = r.bytes();
  // One byte tells whether a welcome follows: 1 yes, 0 no. Anything else means the reader is out
  // of step with the data.
  const uint8_t present = r.byte();
  if (present == 1) {
    pc.welcome = r.bytes();
  } else if (present != 0) {
    throw MlsBridgeDecodeError("bad presence byte in the reply");
  }
  return pc;
}

QByteArray readBytes(MlsReplyReader& r) { return r.bytes(); }
void readNothing(MlsReplyReader&) {}

}  // namespace

// --- the handle ---

struct MlsDevice::Reference {
  // Takes over a reference that already exists and does not retain one. The release function is
  // stored here, so a handle can still be dropped after the binding was reset.
  Reference(quint64 a, qint32 size, HandleFn release) : address(a), externalSize(size), release(release) {}
  ~Reference() { release(static_cast<uintptr_t>(address)); }
  const quint64 address;
  const qint32 externalSize;
  const HandleFn release;
};

// The reference the library handed over with the number now belongs to the handle.
MlsDevice MlsDevice::readDevice(MlsReplyReader& r, void (*release)(uintptr_t)) {
  const quint64 address = r.u64();
  const qint32 size = r.i32();
  return MlsDevice(std::make_shared<Reference>(address, size, release));
}

quint64 MlsDevice::address() const { return ref_->address; }
qint32 MlsDevice::externalSize() const { return ref_->externalSize; }

// --- requests ---

// One request in library memory. Until it is sent, the buffer and the references it retained are
// App's, and are given back if encoding fails.
class MlsCall {
 public:
  // The resize and free entries are resolved before the buffer is allocated, so a failed lookup
  // cannot strand memory that nobody can free.
  explicit MlsCall(const Binding& b)
      : b_(b), resize_(b.entry<BufferResizeFn>("mls_buffer_resize")), free_(b.entry<BufferFreeFn>("mls_buffer_free")) {
    buf_ = b.entry<BufferNewFn>("mls_buffer_new")(8);
    if (!buf_) throw std::bad_alloc();
    cap_ = 8;
  }
  // Does nothing after a send, since handOver has emptied both members. Otherwise encoding failed,
  // and everything taken for the request goes back.
  ~MlsCall() {
    if (buf_) free_(buf_, cap_);
    for (auto& [address, release] : retained_) release(static_cast<uintptr_t>(address));
  }
  MlsCall(const MlsCall&) = delete;
  MlsCall& operator=(const MlsCall&) = delete;

  MlsCall& u32(quint32 v) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    return append(b, 4);
  }
  MlsCall& i32(qint32 v) { return u32(static_cast<quint32>(v)); }
  MlsCall& u64(quint64 v) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    return append(b, 8);
  }
  // The length is narrowed to 32 bits, but an array too long for that makes append throw, so a
  // request with a cut-off length is never sent.
  MlsCall& bytes(const QByteArray& v) {
    i32(static_cast<qint32>(v.size()));
    return append(reinterpret_cast<const uint8_t*>(v.constData()), static_cast<size_t>(v.size()));
  }
  // A count, then the elements with no separators: {3, 5} becomes 2, 3, 5 as three 32-bit numbers,
  // 12 bytes in all.
  MlsCall& u32List(const QList<quint32>& v) {
    i32(static_cast<qint32>(v.size()));
    for (quint32 x : v) u32(x);
    return *this;
  }
  MlsCall& bytesList(const QList<QByteArray>& v) {
    i32(static_cast<qint32>(v.size()));
    for (const auto& x : v) bytes(x);
    return *this;
  }
  // The call carries its own reference, taken just before the number is written.
  MlsCall& device(const MlsDevice& d) {
    // Both entries are looked up before retaining, so a missing release entry cannot leave a
    // reference without a way to return it. The reference is recorded before the number is written
    // because that write may throw.
    auto retain = b_.entry<HandleFn>("mls_device_retain");
    auto release = b_.entry<HandleFn>("mls_device_release");
    retain(static_cast<uintptr_t>(d.address()));
    retained_.emplace_back(d.address(), release);
    return u64(d.address());
  }

  void sendAsync(int32_t id, int64_t port) {
    // Looked up before handOver: if it throws, the request still owns its buffer and references
    // and the destructor returns them.
    auto entry = b_.entry<CallAsyncFn>("mls_call_async");
    auto [buf, cap, len] = handOver();
    entry(id, port, buf, cap, len);
  }
  MlsSyncReply sendSync(int32_t id) {
    auto entry = b_.entry<CallSyncFn>("mls_call_sync");
    auto [buf, cap, len] = handOver();
    return entry(id, buf, cap, len);
  }

 private:
  struct Handed {
    uint8_t* buf;
    int32_t cap;
    int32_t len;
  };
  // From here on the library owns the buffer and the retained references.
  Handed handOver() {
    // Clears without releasing, because the references now belong to the library; releasing them
    // here as well would drop each one twice.
    retained_.clear();
    return {std::exchange(buf_, nullptr), std::exchange(cap_, 0), len_};
  }

  MlsCall& append(const uint8_t* p, size_t n) {
    // Tests against the room left below the 32-bit limit rather than adding first, so the sum on
    // the next line cannot overflow.
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max() - len_))
      throw std::length_error("request too long");
    const auto need = static_cast<int32_t>(len_ + static_cast<int32_t>(n));
    if (need > cap_) {
      const int64_t doubled = int64_t(cap_) * 2;
      // Grows to double the capacity or to the needed size, whichever is larger. A device number
      // fills the first 8 bytes exactly; a length prefix then needs 12, so the capacity becomes
      // 16; a 100-byte array after it needs 112, more than 32, so it becomes 112.
      const auto grown = static_cast<int32_t>(
          std::min<int64_t>(std::max<int64_t>(doubled, need), std::numeric_limits<int32_t>::max()));
      uint8_t* p2 = resize_(buf_, cap_, grown);
      if (!p2) throw std::bad_alloc();  // the old block is still ours and freed by the destructor
      buf_ = p2;
      cap_ = grown;
    }
    // An empty array may come with a pointer memcpy must not be given, so nothing is copied for
    // it.
    if (n) std::memcpy(buf_ + len_, p, n);
    len_ = need;
    return *this;
  }

  const Binding& b_;
  BufferResizeFn resize_;
  BufferFreeFn free_;
  uint8_t* buf_ = nullptr;
  int32_t cap_ = 0;
  int32_t len_ = 0;
  std::vector<std::pair<quint64, HandleFn>> retained_;
};

namespace {

// Sends one request and suspends until its reply arrives at a port of its own. A failure before
// sending throws into the task, with the request's memory returned.
template <class T, class Encode, class Decode>
QCoro::Task<T> asyncCall(int32_t id, bool fallible, Encode encode, Decode decode) {
  const Binding& b = requireBinding();
  auto port = std::make_unique<MlsReplyPort>();
  {
    // The block ends the request's life before the suspension. The binding reference is likewise
    // used only up to here, as the binding could be replaced while the task waits.
    MlsCall call(b);
    encode(call);
    call.sendAsync(id, port->number());
  }
  // The shared pointer keeps the bytes alive through decoding, although the port is dropped first.
  std::shared_ptr<MlsReplyBytes> reply = co_await port->reply();
  port.reset();
  co_return decodeReply<T>(reply->data(), static_cast<size_t>(reply->length()), fallible, decode);
}

// A function added to the interface after its first version: none where the library answers
// that it has no such function, which is then not asked for again (such a refusal keeps the
// device reference the request carried).
template <class T, class Encode, class Decode>
QCoro::Task<std::optional<T>> addedAsyncCall(int32_t id, Encode encode, Decode decode) {
  std::optional<T> out;
  if (!requireBinding().lacks(id)) {
    try {
      QCoro::Task<T> calling = asyncCall<T>(id, kFallible, std::move(encode), std::move(decode));
      out = co_await std::move(calling);
    } catch (const MlsBridgeCrash& e) {
      // Only the refusal counts as a missing function. Any other crash goes on to the caller,
      // since it does not show that the operation was left undone, and a fallback might then do it
      // a second time.
      if (!isMissingFunction(e)) throw;
      // Fetches the binding anew, because the one from before the wait may be gone. The caller
      // runs its fallback after this handler, as co_await is not allowed inside one.
      requireBinding().markLacking(id);
    }
  }
  co_return out;
}

template <class T, class Encode, class Decode>
T syncCall(int32_t id, bool fallible, Encode encode, Decode decode) {
  const Binding& b = requireBinding();
  // Resolved before the call, so that no reply is received which could not be given back.
  auto replyFree = b.entry<BufferFreeFn>("mls_reply_free");
  MlsSyncReply reply{};
  try {
    MlsCall call(b);
    encode(call);
    reply = call.sendSync(id);
  } catch (const MlsBridgeError&) {
    throw;
  } catch (const std::exception& e) {
    throw MlsBridgeAbortError(std::string("the library call could not be made: ") + e.what());
  }
  // Returned to the library whether decoding succeeds or throws.
  struct Free {
    BufferFreeFn fn;
    MlsSyncReply r;
    ~Free() { fn(r.ptr, r.len); }
  } release{replyFree, reply};
  if (reply.len < 0) throw MlsBridgeArgumentError("negative length of a synchronous reply");
  // A reply of length zero passes here even with a null pointer and fails in decodeReply as too
  // short, because its action byte is missing.
  if (reply.len > 0 && !reply.ptr) throw MlsBridgeDecodeError("synchronous reply without bytes");
  return decodeReply<T>(reply.ptr, static_cast<size_t>(reply.len), fallible, decode);
}

}  // namespace

// The base class is initialised before the members, so it reads the text before text_ takes it by
// move.
MlsFfiError::MlsFfiError(Kind kind, QString text)
    : std::runtime_error(text.toStdString()), kind_(kind), text_(std::move(text)) {}

QString MlsFfiError::toString() const {
  return (kind_ == Kind::core ? QStringLiteral("MlsFfiError.rejected(field0: ")
                              : QStringLiteral("MlsFfiError.internal(field0: ")) +
         text_ + u')';
}

// Never suspends. An exception from initialise is kept in the task and reaches whoever awaits it.
QCoro::Task<void> ensureBridge() {
  if (!bindingSlot()) initialise();
  co_return;
}

bool mlsBridgeReady() { return bindingSlot() != nullptr; }

MlsDevice MlsDevice::create(const QByteArray& identity) {
  const Binding& b = requireBinding();
  // Looked up before the call: once the reply holds a reference, the means to release it must
  // already be at hand.
  auto release = b.entry<HandleFn>("mls_device_release");
  return syncCall<MlsDevice>(
      kNew, kFallible, [&](MlsCall& c) { c.bytes(identity); },
      [&](MlsReplyReader& r) { return readDevice(r, release); });
}

MlsDevice MlsDevice::restore(const QByteArray& state) {
  const Binding& b = requireBinding();
  auto release = b.entry<HandleFn>("mls_device_release");
  return syncCall<MlsDevice>(
      kRestore, kFallible, [&](MlsCall& c) { c.bytes(state); },
      [&](MlsReplyReader& r) { return readDevice(r, release); });
}

QCoro::Task<FfiPendingCommit> MlsDevice::addMember(QByteArray groupId, QByteArray keyPackage) const {
  return asyncCall<FfiPendingCommit>(
      kAddMember, kFallible,
      [self = *this, groupId, keyPackage](MlsCall& c) { c.device(self).bytes(groupId).bytes(keyPackage); },
      &readPendingCommit);
}

QCoro::Task<FfiPendingCommit> MlsDevice::changeMembers(QByteArray groupId, QList<quint32> removeLeafIndexes,
                                                       QList<QByteArray> addKeyPackages) const {
  return asyncCall<FfiPendingCommit>(
      kChangeMembers, kFallible,
      [self = *this, groupId, removeLeafIndexes, addKeyPackages](MlsCall& c) {
        // The order of the fields is the order in which the library reads them: device, group,
        // leaves to remove, key packages to add. Either list may be empty and is then sent as a
        // count of 0.
        c.device(self).bytes(groupId).u32List(removeLeafIndexes).bytesList(addKeyPackages);
      },
      &readPendingCommit);
}

QCoro::Task<void> MlsDevice::clearPendingCommit(QByteArray groupId) const {
  return asyncCall<void>(
      kClearPendingCommit, kFallible, [self = *this, groupId](MlsCall& c) { c.device(self).bytes(groupId); },
      &readNothing);
}

QCoro::Task<QByteArray> MlsDevice::createGroup() const {
  return asyncCall<QByteArray>(
      kCreateGroup, kFallible, [self = *this](MlsCall& c) { c.device(self); }, &readBytes);
}

QCoro::Task<QByteArray> MlsDevice::decrypt(QByteArray groupId, QByteArray ciphertext) const {
  return asyncCall<QByteArray>(
      kDecrypt, kFallible,
      [self = *this, groupId, ciphertext](MlsCall& c) { c.device(self).bytes(groupId).bytes(ciphertext); }, &readBytes);
}

QCoro::Task<FfiDecrypted> MlsDevice::decryptWithSender(QByteArray groupId, QByteArray ciphertext) const {
  // Used in place of this after the first wait, when the object the method was called on may no
  // longer exist.
  const MlsDevice self = *this;
  // The lambda copies the group id and ciphertext rather than moving them, since the fallback
  // below needs them again.
  QCoro::Task<std::optional<FfiDecrypted>> reading = addedAsyncCall<FfiDecrypted>(
      kDecryptWithSender, [self, groupId, ciphertext](MlsCall& c) { c.device(self).bytes(groupId).bytes(ciphertext); },
      &readDecrypted);
  std::optional<FfiDecrypted> out = co_await std::move(reading);
  if (!out) {
    // An older library: the text without its sender.
    out.emplace();
    QCoro::Task<QByteArray> plain = self.decrypt(groupId, ciphertext);
    out->plaintext = co_await std::move(plain);
  }
  FfiDecrypted read = std::move(*out);
  co_return read;
}

QCoro::Task<QByteArray> MlsDevice::encrypt(QByteArray groupId, QByteArray plaintext) const {
  return asyncCall<QByteArray>(
      kEncrypt, kFallible,
      [self = *this, groupId, plaintext](MlsCall& c) { c.device(self).bytes(groupId).bytes(plaintext); }, &readBytes);
}

QCoro::Task<FfiEncryptedState> MlsDevice::encryptAndExport(QByteArray groupId, QByteArray plaintext) const {
  const MlsDevice self = *this;
  QCoro::Task<std::optional<FfiEncryptedState>> encrypting = addedAsyncCall<FfiEncryptedState>(
      kEncryptAndExport, [self, groupId, plaintext](MlsCall& c) { c.device(self).bytes(groupId).bytes(plaintext); },
      &readEncryptedState);
  std::optional<FfiEncryptedState> out = co_await std::move(encrypting);
  // With the fallback, state stays empty and version keeps its default 0, so the version means
  // something only when a state is present.
  if (!out) {
    // An older library: the message alone; the state is exported when it is saved.
    out.emplace();
    QCoro::Task<QByteArray> alone = self.encrypt(groupId, plaintext);
    out->ciphertext = co_await std::move(alone);
  }
  FfiEncryptedState made = std::move(*out);
  co_return made;
}

std::optional<quint64> MlsDevice::stateVersion() const {
  const Binding& b = requireBinding();
  // Once a refusal has been seen, answers without calling the library at all.
  if (b.lacks(kStateVersion)) return std::nullopt;
  try {
    return syncCall<quint64>(
        kStateVersion, kInfallible, [&](MlsCall& c) { c.device(*this); }, &readU64);
  } catch (const MlsBridgeCrash& e) {
    // As in addedAsyncCall, a crash other than the missing-function answer is passed on and not
    // taken for "does not count".
    if (!isMissingFunction(e)) throw;
    b.markLacking(kStateVersion);
    return std::nullopt;
  }
}

QCoro::Task<QByteArray> MlsDevice::exportState() const {
  return asyncCall<QByteArray>(
      kExportState, kFallible, [self = *this](MlsCall& c) { c.device(self); }, &readBytes);
}

// Declared without an error of its own: an error reply would surface as MlsBridgeProtocolError,
// not as MlsFfiError.
void MlsDevice::forgetGroup(const QByteArray& groupId) const {
  syncCall<void>(
      kForgetGroup, kInfallible, [&](MlsCall& c) { c.device(*this).bytes(groupId); }, &readNothing);
}

QCoro::Task<QByteArray> MlsDevice::joinGroup(QByteArray welcome) const {
  return asyncCall<QByteArray>(
      kJoinGroup, kFallible, [self = *this, welcome](MlsCall& c) { c.device(self).bytes(welcome); }, &readBytes);
}

QCoro::Task<QByteArray> MlsDevice::keyPackage() const {
  return asyncCall<QByteArray>(
      kKeyPackage, kFallible, [self = *this](MlsCall& c) { c.device(self); }, &readBytes);
}

QCoro::Task<QList<FfiGroupMember>> MlsDevice::members(QByteArray groupId) const {
  return asyncCall<QList<FfiGroupMember>>(
      kMembers, kFallible, [self = *this, groupId](MlsCall& c) { c.device(self).bytes(groupId); }, &readMembers);
}

QCoro::Task<void> MlsDevice::mergePendingCommit(QByteArray groupId) const {
  return asyncCall<void>(
      kMergePendingCommit, kFallible, [self = *this, groupId](MlsCall& c) { c.device(self).bytes(groupId); },
      &readNothing);
}

QCoro::Task<void> MlsDevice::processCommit(QByteArray groupId, QByteArray commit) const {
  return asyncCall<void>(
      kProcessCommit, kFallible,
      [self = *this, groupId, commit](MlsCall& c) { c.device(self).bytes(groupId).bytes(commit); }, &readNothing);
}

QByteArray MlsDevice::publicKey() const {
  return syncCall<QByteArray>(
      kPublicKey, kInfallible, [&](MlsCall& c) { c.device(*this); }, &readBytes);
}

// Needs no device, but the bridge must be initialised like for any other call.
QCoro::Task<QByteArray> devicePublicKeyFromKeyPackage(QByteArray keyPackage) {
  return asyncCall<QByteArray>(
      kPublicKeyFromKeyPackage, kFallible, [keyPackage](MlsCall& c) { c.bytes(keyPackage); }, &readBytes);
}

// The keys are written in the order given; nothing is sorted on this side.
QByteArray safetyNumber(const QByteArray& firstPublicKey, const QByteArray& secondPublicKey) {
  return syncCall<QByteArray>(
      kSafetyNumber, kInfallible, [&](MlsCall& c) { c.bytes(firstPublicKey).bytes(secondPublicKey); }, &readBytes);
}

// Entries already cached by a binding keep their old addresses, so a new resolver takes full
// effect only after resetBinding and a new ensureBridge.
void mls_bridge_testing::setSymbolResolver(SymbolResolver r) { resolver() = std::move(r); }

// Drops the cached entries and the list of lacking functions together. Existing device handles can
// still release themselves, but calls through them throw until the bridge is set up again.
void mls_bridge_testing::resetBinding() { bindingSlot().reset(); }

}  // namespace tarn::chat
