/*
 * Answers libfido2 as a FIDO2 security key held in memory, from the 64-byte HID reports up to the
 * signed assertion. A key registers itself under a path, and the I/O callbacks find it by that
 * path and give each open handle its own Session. Written reports are joined into a request, which
 * handleCbor answers at once, and the answer is cut into reports that wait in the Session until
 * they are read. Handles share the key's credential and signature counter, while channel and
 * buffers belong to the Session. A key must outlive its open handles, since a Session only borrows
 * it.
 */
#include "tests/support/soft_security_key.h"

#include <cbor.h>
#include <fido.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <cstring>
#include <deque>
#include <map>

namespace tarn::test {

namespace {

constexpr size_t kReport = 64;
// Marks the first report of a message in the same byte as the command: CBOR goes out as 0x80 |
// 0x10 = 0x90, and receive() masks with 0x7f to get 0x10 back. Later reports carry a sequence
// number there with this bit clear.
constexpr uint8_t kFrameInit = 0x80;
constexpr uint8_t kCmdInit = 0x06;
constexpr uint8_t kCmdCbor = 0x10;
constexpr uint8_t kCmdKeepalive = 0x3b;
constexpr uint8_t kCmdError = 0x3f;
constexpr uint8_t kStatusUpNeeded = 0x02;

constexpr uint8_t kCtapGetAssertion = 0x02;
constexpr uint8_t kCtapGetInfo = 0x04;
constexpr uint8_t kOk = 0x00;
constexpr uint8_t kErrInvalidCommand = 0x01;
constexpr uint8_t kErrInvalidCbor = 0x12;
constexpr uint8_t kErrMissingParameter = 0x14;
constexpr uint8_t kErrOperationDenied = 0x27;
constexpr uint8_t kErrKeepaliveCancel = 0x2d;
constexpr uint8_t kErrNoCredentials = 0x2e;

std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
// The open callback gets nothing but a path string, so this map is the way from the path back to
// the object. The pointers are borrowed, and every access needs registryMutex().
std::map<std::string, SoftSecurityKey*>& registry() {
  static std::map<std::string, SoftSecurityKey*> keys;
  return keys;
}

QByteArray randomBytes(int n) {
  QByteArray out(n, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), n);
  return out;
}

QByteArray sha256(const QByteArray& data) {
  QByteArray out(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()),
         reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

// libcbor items, freed when they go.
struct Item {
  cbor_item_t* p = nullptr;
  explicit Item(cbor_item_t* item) : p(item) {}
  ~Item() {
    if (p) cbor_decref(&p);
  }
  // A copy would drop the same reference twice.
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;
};

QByteArray bytesOf(const cbor_item_t* item) {
  return QByteArray(reinterpret_cast<const char*>(cbor_bytestring_handle(item)),
                    static_cast<qsizetype>(cbor_bytestring_length(item)));
}

std::string textOf(const cbor_item_t* item) {
  return std::string(reinterpret_cast<const char*>(cbor_string_handle(item)), cbor_string_length(item));
}

cbor_item_t* bytesItem(const QByteArray& b) {
  return cbor_build_bytestring(reinterpret_cast<const unsigned char*>(b.constData()), static_cast<size_t>(b.size()));
}

// Takes over the caller's reference to key and value: cbor_move gives it up and the map holds its
// own, so freshly built items can be passed in directly. A definite map takes no more pairs than
// it was made for, so its size must be raised along with the calls.
void add(cbor_item_t* map, cbor_item_t* key, cbor_item_t* value) {
  cbor_map_add(map, cbor_pair{cbor_move(key), cbor_move(value)});
}

// Consumes `body`, which the caller must not use afterwards. An error is the status byte alone.
QByteArray reply(uint8_t status, cbor_item_t* body = nullptr) {
  QByteArray out(1, static_cast<char>(status));
  if (body) {
    unsigned char* buf = nullptr;
    size_t size = 0;
    const size_t n = cbor_serialize_alloc(body, &buf, &size);
    out.append(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(n));
    free(buf);
    cbor_decref(&body);
  }
  return out;
}

}  // namespace

// One open handle: the request being received and the reports waiting to be read.
struct SoftSecurityKey::Session {
  SoftSecurityKey* key;
  QByteArray cid;
  uint8_t cmd = 0;
  // -1 while no message is being received; otherwise the full payload length that the first report
  // stated.
  int expected = -1;
  QByteArray payload;
  std::deque<QByteArray> out;

  void queue(const QByteArray& toCid, uint8_t command, const QByteArray& data) {
    int done = 0;
    uint8_t seq = 0;
    // The body runs once even for empty data, which still needs a report to carry its command and
    // zero length. The first report has a 7-byte header and room for 57 bytes, the following ones
    // 5 and 59: 100 bytes go out as 57 and 43, the second report padded with 16 zeros.
    do {
      QByteArray frame = toCid;
      if (done == 0) {
        frame.append(static_cast<char>(kFrameInit | command));
        frame.append(static_cast<char>((data.size() >> 8) & 0xff));
        frame.append(static_cast<char>(data.size() & 0xff));
      } else {
        frame.append(static_cast<char>(seq++));
      }
      const int room = static_cast<int>(kReport) - frame.size();
      frame.append(data.mid(done, room));
      done += room;
      frame.append(QByteArray(static_cast<int>(kReport) - frame.size(), '\0'));
      out.push_back(frame);
    } while (done < data.size());
  }

  void handle() {
    if (cmd == kCmdInit) {
      // The nonce back, a channel of its own, CTAPHID version 2, CBOR and no CTAP1 messages.
      QByteArray answer = payload.left(8);
      // From here on the handle answers on this channel; before, it held the broadcast channel
      // that openKey set.
      cid = randomBytes(4);
      answer.append(cid);
      answer.append("\x02\x01\x00\x00", 4);
      answer.append(static_cast<char>(FIDO_CAP_CBOR | FIDO_CAP_NMSG));
      // The caller learns its channel from this very answer, so it has to go to the broadcast
      // channel and not to the new cid.
      queue(QByteArray(4, '\xff'), kCmdInit, answer);
      return;
    }
    if (cmd != kCmdCbor) {
      queue(cid, kCmdError, QByteArray(1, '\x01'));
      return;
    }
    // A key says it waits for a touch before it answers a request to sign, as USB keys do.
    if (!payload.isEmpty() && static_cast<uint8_t>(payload[0]) == kCtapGetAssertion)
      queue(cid, kCmdKeepalive, QByteArray(1, static_cast<char>(kStatusUpNeeded)));
    // Runs inside the caller's write, so the whole answer is queued, behind the keepalive if there
    // is one, before the write returns.
    const QByteArray answer = key->handleCbor(payload);
    queue(cid, kCmdCbor, answer);
  }

  void receive(const unsigned char* frame) {
    const QByteArray from(reinterpret_cast<const char*>(frame), 4);
    // A first report starts over, dropping whatever was half received. With a stated length of
    // 100, it brings 57 bytes and the next report 59; at 116 the message is complete and the 16
    // bytes of padding are cut off.
    if (frame[4] & kFrameInit) {
      cmd = frame[4] & 0x7f;
      expected = (frame[5] << 8) | frame[6];
      payload = QByteArray(reinterpret_cast<const char*>(frame + 7), static_cast<qsizetype>(kReport - 7));
    } else if (expected >= 0) {
      payload.append(reinterpret_cast<const char*>(frame + 5), static_cast<qsizetype>(kReport - 5));
    }
    if (expected >= 0 && payload.size() >= expected) {
      payload.truncate(expected);
      // Cleared before handling, so that a stray continuation report is ignored until the next
      // first report.
      expected = -1;
      handle();
    }
  }
};

namespace {

void* openKey(const char* path) {
  std::lock_guard lock(registryMutex());
  const auto it = registry().find(path);
  if (it == registry().end()) return nullptr;
  return new SoftSecurityKey::Session{it->second, QByteArray(4, '\xff')};
}

void closeKey(void* handle) { delete static_cast<SoftSecurityKey::Session*>(handle); }

int readKey(void* handle, unsigned char* buf, size_t len, int) {
  auto* s = static_cast<SoftSecurityKey::Session*>(handle);
  // The timeout goes unused: answers are queued during the write, so with an empty queue waiting
  // would bring nothing.
  if (s->out.empty() || len < kReport) return -1;
  std::memcpy(buf, s->out.front().constData(), kReport);
  s->out.pop_front();
  return static_cast<int>(kReport);
}

int writeKey(void* handle, const unsigned char* buf, size_t len) {
  // libfido2 writes a report id (0) before each 64-byte report, as hidraw wants.
  if (len != kReport + 1) return -1;
  static_cast<SoftSecurityKey::Session*>(handle)->receive(buf + 1);
  return static_cast<int>(len);
}

const fido_dev_io_t kIo{openKey, closeKey, readKey, writeKey};

}  // namespace

SoftSecurityKey::SoftSecurityKey(std::string rpId, QByteArray userHandle)
    : rpId_(std::move(rpId)), userHandle_(std::move(userHandle)), credentialId_(randomBytes(32)) {
  key_ = EVP_EC_gen("P-256");
  // Numbers the keys of this process, so two living at once never share a path
  // ("soft-security-key:1", then ":2").
  static std::atomic<int> made{0};
  path_ = "soft-security-key:" + std::to_string(++made);
  std::lock_guard lock(registryMutex());
  // Comes last, because another thread can open the key as soon as it is listed.
  registry()[path_] = this;
}

SoftSecurityKey::~SoftSecurityKey() {
  {
    std::lock_guard lock(registryMutex());
    // Unlisted before the private key is freed, so no new handle can find a key that is half gone.
    registry().erase(path_);
  }
  EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

// Opening already exchanges reports with this key, as libfido2 asks for a channel first. The
// caller owns the device and has to close and free it; null means that it could not be opened.
fido_dev* SoftSecurityKey::open() {
  fido_dev_t* dev = fido_dev_new();
  if (fido_dev_set_io_functions(dev, &kIo) != FIDO_OK || fido_dev_open(dev, path_.c_str()) != FIDO_OK) {
    fido_dev_free(&dev);
    return nullptr;
  }
  return dev;
}

QByteArray SoftSecurityKey::publicKeyDer() const {
  unsigned char* der = nullptr;
  // With a null pointer passed in, OpenSSL allocates the buffer itself, hence the OPENSSL_free
  // after copying.
  const int n = i2d_PUBKEY(static_cast<EVP_PKEY*>(key_), &der);
  QByteArray out(reinterpret_cast<const char*>(der), n);
  OPENSSL_free(der);
  return out;
}

QByteArray SoftSecurityKey::sign(const QByteArray& data) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  size_t size = 0;
  QByteArray sig;
  if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, static_cast<EVP_PKEY*>(key_)) == 1 &&
      EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<size_t>(data.size())) == 1) {
    sig.resize(static_cast<qsizetype>(size));
    // The first call gave only the largest size a DER-encoded ECDSA signature can have. This one
    // sets the actual size, often a little smaller, and the resize after it cuts the rest.
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &size,
                   reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()));
    sig.resize(static_cast<qsizetype>(size));
  }
  EVP_MD_CTX_free(ctx);
  return sig;
}

QByteArray SoftSecurityKey::handleCbor(const QByteArray& request) {
  // Held for the whole request, so handles used from several threads take turns. getAssertion
  // relies on this and takes no lock of its own.
  std::lock_guard lock(m_);
  if (request.isEmpty()) return reply(kErrInvalidCommand);
  const uint8_t command = static_cast<uint8_t>(request[0]);
  if (command == kCtapGetInfo) {
    cbor_item_t* info = cbor_new_definite_map(4);
    cbor_item_t* versions = cbor_new_definite_array(1);
    cbor_array_push(versions, cbor_move(cbor_build_string("FIDO_2_0")));
    add(info, cbor_build_uint8(1), versions);
    add(info, cbor_build_uint8(3), bytesItem(QByteArray(16, '\x5a')));
    cbor_item_t* options = cbor_new_definite_map(2);
    add(options, cbor_build_string("rk"), cbor_build_bool(true));
    add(options, cbor_build_string("up"), cbor_build_bool(true));
    add(info, cbor_build_uint8(4), options);
    add(info, cbor_build_uint8(5), cbor_build_uint16(1200));
    return reply(kOk, info);
  }
  if (command == kCtapGetAssertion) return getAssertion(request.mid(1));
  return reply(kErrInvalidCommand);
}

QByteArray SoftSecurityKey::getAssertion(const QByteArray& cbor) {
  // Counts malformed and refused requests too, unlike counter_, which moves only when an assertion
  // is about to be signed.
  ++requests_;
  cbor_load_result loaded{};
  const Item request(
      cbor_load(reinterpret_cast<const unsigned char*>(cbor.constData()), static_cast<size_t>(cbor.size()), &loaded));
  if (!request.p || !cbor_isa_map(request.p)) return reply(kErrInvalidCbor);
  std::string rpId;
  QByteArray clientDataHash;
  // Without an allow list the credential may be used, and the user handle in the answer tells
  // whose it is. Once a list is present it must name this credential, so an empty list ends in
  // kErrNoCredentials.
  bool allowed = true;
  const cbor_pair* pairs = cbor_map_handle(request.p);
  for (size_t i = 0; i < cbor_map_size(request.p); ++i) {
    if (!cbor_isa_uint(pairs[i].key)) continue;
    const uint64_t k = cbor_get_int(pairs[i].key);
    const cbor_item_t* v = pairs[i].value;
    if (k == 1 && cbor_isa_string(v)) rpId = textOf(v);
    if (k == 2 && cbor_isa_bytestring(v)) clientDataHash = bytesOf(v);
    if (k == 3 && cbor_isa_array(v)) {
      allowed = false;
      for (size_t j = 0; j < cbor_array_size(v); ++j) {
        const cbor_item_t* cred = cbor_array_handle(v)[j];
        if (!cbor_isa_map(cred)) continue;
        for (size_t c = 0; c < cbor_map_size(cred); ++c) {
          const cbor_pair& p = cbor_map_handle(cred)[c];
          if (cbor_isa_string(p.key) && textOf(p.key) == "id" && cbor_isa_bytestring(p.value) &&
              bytesOf(p.value) == credentialId_)
            allowed = true;
        }
      }
    }
  }
  if (rpId.empty() || clientDataHash.size() != SHA256_DIGEST_LENGTH) return reply(kErrMissingParameter);
  // Checked before the touch setting: a request for another site or credential gets this error
  // even when the key is set to deny or cancel.
  if (rpId != rpId_ || !allowed) return reply(kErrNoCredentials);
  if (touch_ == Touch::deny) return reply(kErrOperationDenied);
  if (touch_ == Touch::cancel) return reply(kErrKeepaliveCancel);

  const uint32_t count = ++counter_;
  // Authenticator data is 37 bytes here: 32 of the rpId hash, one of flags and four of counter,
  // highest byte first, so a count of 258 is written 00 00 01 02.
  QByteArray authData = sha256(QByteArray::fromStdString(rpId));
  authData.append(static_cast<char>(0x01));  // user present
  for (int shift = 24; shift >= 0; shift -= 8) authData.append(static_cast<char>((count >> shift) & 0xff));
  // The signature covers these exact bytes followed by the client data hash; sign() applies
  // SHA-256 to the two together.
  const QByteArray signature = sign(authData + clientDataHash);

  cbor_item_t* body = cbor_new_definite_map(4);
  cbor_item_t* credential = cbor_new_definite_map(2);
  add(credential, cbor_build_string("id"), bytesItem(credentialId_));
  add(credential, cbor_build_string("type"), cbor_build_string("public-key"));
  add(body, cbor_build_uint8(1), credential);
  add(body, cbor_build_uint8(2), bytesItem(authData));
  add(body, cbor_build_uint8(3), bytesItem(signature));
  cbor_item_t* user = cbor_new_definite_map(1);
  add(user, cbor_build_string("id"), bytesItem(userHandle_));
  add(body, cbor_build_uint8(4), user);
  return reply(kOk, body);
}

}  // namespace tarn::test
