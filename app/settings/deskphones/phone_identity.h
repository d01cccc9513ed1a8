#pragma once
// Pure text functions that tell a desk phone from what the network shows of it: MAC addresses
// (ARP table, label, plug-and-play), HTTP Server headers, realms and page titles, SIP
// User-Agent and Server headers, mDNS instance names. Nothing here touches the network, and
// every input is bounded before a pattern sees it (the texts come from anyone on the LAN).

#include "app/types/enums/server_model_enums.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

namespace tarn::settings {

using types::PhoneVendor;

// Display name ("Yealink") and wire text ("yealink"; none for gigaset and panasonic).
QString vendorLabel(PhoneVendor vendor);
std::optional<QString> vendorWire(PhoneVendor vendor);
// The provisioning vendor a phone vendor's wire text names; none when it has no wire text.
std::optional<types::ProvisioningVendor> provisioningVendorOf(PhoneVendor vendor);
// The vendor whose wire text equals `text` trimmed and lower-cased (server items).
std::optional<PhoneVendor> vendorFromWire(const QString& text);

struct DetectedIdentity {
  PhoneVendor vendor = PhoneVendor::yealink;
  std::optional<QString> model;
  std::optional<QString> version;
  bool operator==(const DetectedIdentity&) const = default;
};

struct AgentParts {
  std::optional<PhoneVendor> vendor;
  std::optional<QString> model;
  std::optional<QString> version;
  bool operator==(const AgentParts&) const = default;
};

// Trimmed, 1 to 64 characters, else none.
std::optional<QString> cleanField(const QString& text);

// MACs: 12 lower-case hexadecimal digits, not a group address, not 000000…, not ffffffffffff.
bool isValidMac(const QString& text);
std::optional<QString> strictMac(const QString& text);
std::optional<QString> macInText(const QString& text);
std::optional<QString> normaliseArpMac(const QString& text);
std::optional<PhoneVendor> vendorFromMac(const std::optional<QString>& mac);
// Upper case, pairs joined by ":".
QString formatMac(const QString& mac);

std::optional<PhoneVendor> vendorFromText(const QString& text);
AgentParts parseAgentString(const QString& text);
std::optional<QString> modelToken(const QString& text, PhoneVendor vendor);
std::optional<QString> htmlTitle(const QString& body);
// Headers: lower-case name -> value.
std::optional<DetectedIdentity> detectFromHttp(const QHash<QString, QString>& headers, const QString& body);
std::optional<DetectedIdentity> parseSipReply(const QString& text);

}  // namespace tarn::settings
