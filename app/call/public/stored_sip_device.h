#pragma once
// StoredSipDevice: this installation's SIP device of one account, kept as JSON text in the
// secure store under the account prefix + "sip_device" ("velk.sip_device" without a prefix).
// Keys, written in this order:
//   "s" owner       whose device it is: the account's server URL (a record of another owner
//                   counts as none)
//   "d" device id, "e" extension number, "h" SIP domain, "u" digest user name, "p" password
//   "w" WebSocket URL (only when present), "i" ICE servers [{"u": [urls], "n"?, "c"?}] (only
//   when not empty), "o" true while the record comes from a device-only enrolment (only when
//   set), "t" test-call code (only when present)
// Reading: anything but a JSON object, or any of s, d, e, h, u, p missing, not text or empty,
// gives no record. In "i", entries that are not objects or whose "u" is not a list are skipped,
// URLs that are not text dropped, "n"/"c" that are not text absent; an "i" that is no list is an
// empty list. "w" is taken only as text, "t" only as non-empty text, "o" only when exactly true.
// The text form is "StoredSipDevice(<device id>, <redacted>)".

#include "app/call/public/sip_profile.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <tuple>

namespace tarn::call {

struct StoredSipDevice {
  QString owner;
  QString deviceId;
  QString extensionNumber;
  QString domain;
  QString sipUsername;
  SecretText password;
  std::optional<QString> wssUrl;
  QList<ProvisionedIceServer> iceServers;
  bool deviceOnly = false;
  std::optional<QString> testCallCode;

  static std::optional<StoredSipDevice> fromJsonText(const std::optional<QString>& text);
  QString toJsonText() const;
  QString toString() const;
  auto fields() const {
    return std::tie(owner, deviceId, extensionNumber, domain, sipUsername, password, wssUrl, iceServers, deviceOnly,
                    testCallCode);
  }
  TARN_VALUE_RECORD(StoredSipDevice)
};

QString sipDeviceKey(const core::AccountStore& store);
QString sipInstanceKey(const core::AccountStore& store);

// Store errors (key store unavailable, time-out) propagate. A device kept in memory because the
// store refused it (app/core/accounts/unsaved_values.h) is the one loaded; saving or deleting replaces it.
QCoro::Task<std::optional<StoredSipDevice>> loadSipDevice(core::AccountStore store);
QCoro::Task<void> saveSipDevice(core::AccountStore store, StoredSipDevice device);
QCoro::Task<void> deleteSipDevice(core::AccountStore store);
QCoro::Task<std::optional<QString>> loadSipInstanceId(core::AccountStore store);

// This installation's SIP device id for the signed-in user (none without a user session, a
// stored device, or when the store cannot be read); read again when the sign-in changes and when
// the phone's line is set up (a first set-up stores the device after the sign-in).
extern const platform::FutureProvider<std::optional<QString>> storedSipDeviceId;
QCoro::Task<void> saveSipInstanceId(core::AccountStore store, QString id);

}  // namespace tarn::call
