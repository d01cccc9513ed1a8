#pragma once
// The passkey channel ("com.quorvane.velk/passkey") on a FIDO2 security key, through libfido2.
//   isAvailable                     true: a key may be plugged in by the time the user asks
//   getAssertion {rpId, challenge, allowCredentials?, timeoutMs?}
//       -> {credentialId, authenticatorData, clientDataJSON, signature, userHandle?}
// Bytes cross the channel as unpadded base64url text, as WebAuthn relying parties take them;
// clientDataJSON is built here ({"type":"webauthn.get", challenge, origin "https://<rpId>"})
// and its SHA-256 is what the key signs.
// Errors: "unavailable" (no key), "cancelled" (the user refused, or did not touch the key in
// time), "no_credentials" (the key holds none of the allowed ones), "bad_args", "failed".
// The libfido2 calls block until the user touches the key, so each request runs on a thread of
// its own and its answer comes back on the event loop. Threading: register and answer on the
// event loop; a source is called on the request's thread.

#include <QtCore/QString>

#include <memory>

struct fido_dev;

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::host {

// Where a request finds its security key: the computer's HID devices, or a test's own key.
class SecurityKeySource {
 public:
  virtual ~SecurityKeySource() = default;
  // The first key, opened; null when none is there. Called on the request's thread; the
  // channel closes and frees what it gets.
  virtual fido_dev* openFirst() = 0;
};

// The keys libfido2 enumerates (hidraw; the user needs read and write rights on the device).
std::shared_ptr<SecurityKeySource> hidSecurityKeys();

void registerPasskeyChannel(platform::ChannelHub& hub, std::shared_ptr<SecurityKeySource> keys);

// How long a key waits for a touch when the request names no limit.
inline constexpr int kTouchLimitMs = 60000;

}  // namespace tarn::host
