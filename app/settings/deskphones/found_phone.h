#pragma once
// Desk phones seen on the local network: the client's record of one phone (FoundPhone, keyed by
// its MAC, else "ip:" and its address), the server's record (DiscoveredPhone) with its list
// reply and the report body, the discovery state, and the rules that fold many sightings into
// one list. Values only; DiscoveredPhonesNotifier (discovered_phones.h) holds the list.

#include "app/core/records/record.h"
#include "app/core/records/server_time.h"
#include "app/settings/deskphones/phone_identity.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>

#include <optional>

namespace tarn::settings {

using DiscoverySource = types::FoundVia;
using LanRefusal = types::ScanRefusal;

struct FoundPhone {
  std::optional<QString> addr;
  std::optional<QString> mac;
  std::optional<PhoneVendor> vendor;
  std::optional<QString> model;
  std::optional<QString> firmware;
  std::optional<int> httpPort;
  std::optional<QString> sipMessage;
  std::optional<int> sipPort;
  QSet<DiscoverySource> sources;
  std::optional<QString> serverId;
  std::optional<int> serverVersion;
  bool known = false;

  QString displayId() const;
  QString sourceWire() const;
  // The vendor shown and reported: the phone's own, else its MAC's.
  std::optional<PhoneVendor> shownVendor() const;
  static bool sameDevice(const FoundPhone& record, const FoundPhone& sighting);
  static FoundPhone combine(const FoundPhone& old, const FoundPhone& sighting);
  FoundPhone withServer(const std::optional<QString>& id, std::optional<int> version, bool conflict) const;
  bool operator==(const FoundPhone&) const = default;
};

// "Yealink T46S", "Yealink", "T46S", or none (the caller shows its unknown-vendor text).
std::optional<QString> vendorTitle(const FoundPhone& phone);

#define TARN_DISCOVERED_PHONE(F)                                             \
  F(std::optional<QString>, addr, "addr")                                    \
  F(std::optional<core::records::ServerTime>, claimedAt, "claimed_at")       \
  F(std::optional<QString>, deviceId, "device_id")                           \
  F(std::optional<QString>, firmware, "firmware")                            \
  F(core::records::ServerTime, firstSeenAt, "first_seen_at")                 \
  F(QString, id, "id")                                                       \
  F(core::records::ServerTime, lastSeenAt, "last_seen_at")                   \
  F(std::optional<QString>, mac, "mac")                                      \
  F(std::optional<QString>, model, "model")                                  \
  F(std::optional<QString>, reportedByDeviceId, "reported_by_device_id")     \
  F(std::optional<QString>, reportedByDeviceName, "reported_by_device_name") \
  F(std::optional<QString>, reportedByUserId, "reported_by_user_id")         \
  F(std::optional<QString>, reportedByUserName, "reported_by_user_name")     \
  F(int, seenCount, "seen_count")                                            \
  F(QString, source, "source")                                               \
  F(QString, state, "state")                                                 \
  F(std::optional<QString>, userAgent, "user_agent")                         \
  F(std::optional<QString>, vendor, "vendor")                                \
  F(int, version, "version")
struct DiscoveredPhone {
  TARN_RECORD(DiscoveredPhone, TARN_DISCOVERED_PHONE)
  TARN_RECORD_JSON(DiscoveredPhone)
  // The server's item as a found phone with the source server.
  FoundPhone toFoundPhone() const;
};

#define TARN_DISCOVERED_PHONE_LIST(F)       \
  F(QList<DiscoveredPhone>, items, "items") \
  F(std::optional<QString>, suggestedNumber, "suggested_number")
struct DiscoveredPhoneList {
  TARN_RECORD(DiscoveredPhoneList, TARN_DISCOVERED_PHONE_LIST)
  TARN_RECORD_JSON(DiscoveredPhoneList)
};

// The body of a report: always the nine keys, absent values as null.
QJsonObject discoveredPhoneReport(const FoundPhone& phone, const QString& source);

struct DiscoveredPhoneState {
  QList<FoundPhone> items;
  bool listening = false;
  bool scanning = false;
  int probed = 0;
  int total = 0;
  std::optional<LanRefusal> refusal;
  std::optional<QString> subnet;
  bool operator==(const DiscoveredPhoneState&) const = default;
};

// Every sighting goes through this: by MAC first, else by address (two MACs at one address are
// two phones); no match appends, so a phone keeps the place of its first sighting.
QList<FoundPhone> mergeInto(const QList<FoundPhone>& items, const FoundPhone& sighting);
// The records with the updated record's displayId are replaced by it.
QList<FoundPhone> mergeOne(const QList<FoundPhone>& items, const FoundPhone& updated);

}  // namespace tarn::settings
