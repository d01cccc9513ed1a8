#pragma once
// A FIDO2 security key in software, for libfido2 to talk to as it talks to a USB key: it speaks
// CTAPHID framing (64-byte reports, INIT, CBOR, KEEPALIVE) and CTAP2 in CBOR (getInfo,
// getAssertion) and signs with an EC P-256 key of its own (ES256). open() hands libfido2 a
// device wired to it through fido_dev_set_io_functions, so everything above the HID reports
// is libfido2's own. Its state may be read and set from the test's thread while a request
// runs on another.

#include <QtCore/QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

struct fido_dev;

namespace tarn::test {

class SoftSecurityKey {
 public:
  // How the user answers the key's request for a touch.
  enum class Touch { confirm, deny, cancel };

  // A key holding one discoverable credential for `rpId` with the given user handle.
  SoftSecurityKey(std::string rpId, QByteArray userHandle);
  ~SoftSecurityKey();
  SoftSecurityKey(const SoftSecurityKey&) = delete;
  SoftSecurityKey& operator=(const SoftSecurityKey&) = delete;

  // A libfido2 device opened on this key (fido_dev_open done), or null when that failed.
  fido_dev* open();

  const QByteArray& credentialId() const { return credentialId_; }
  // The credential's public key as DER SubjectPublicKeyInfo, as a relying party stores it.
  QByteArray publicKeyDer() const;
  void setTouch(Touch touch) { touch_ = touch; }
  // Assertions signed so far (the signature counter).
  uint32_t signCount() const { return counter_; }
  // Requests the key was asked to sign (touched or not).
  int requests() const { return requests_; }

  struct Session;

 private:
  friend struct Session;
  QByteArray handleCbor(const QByteArray& request);
  QByteArray getAssertion(const QByteArray& cbor);
  QByteArray sign(const QByteArray& data) const;

  std::string path_;
  std::string rpId_;
  QByteArray userHandle_;
  QByteArray credentialId_;
  void* key_ = nullptr;  // EVP_PKEY
  std::atomic<Touch> touch_{Touch::confirm};
  std::atomic<uint32_t> counter_{0};
  std::atomic<int> requests_{0};
  std::mutex m_;
};

}  // namespace tarn::test
