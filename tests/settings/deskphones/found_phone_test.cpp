// One list from many sightings: merges by MAC, else by address (two MACs at one address stay
// two phones), the report's source and body, and the server's records read strictly.
#include "app/settings/deskphones/found_phone.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>

using namespace tarn::settings;
using S = tarn::settings::DiscoverySource;
using V = tarn::types::PhoneVendor;

namespace {

FoundPhone phone(std::optional<QString> addr, std::optional<QString> mac, QSet<S> sources) {
  FoundPhone p;
  p.addr = std::move(addr);
  p.mac = std::move(mac);
  p.sources = std::move(sources);
  return p;
}

const QString kIp = QStringLiteral("192.168.77.20");
const QString kMac = QStringLiteral("805ec0a1b2c3");

TEST(FoundPhones, SightingsFoldIntoOneList) {
  FoundPhone probe = phone(kIp, std::nullopt, {S::probe});
  probe.model = QStringLiteral("SIP-T46S");
  QList<FoundPhone> items = mergeInto({}, probe);
  // Without a MAC the id is "ip:" plus the address. It becomes the bare MAC once a merge supplies
  // one, so an id kept from before that merge no longer matches.
  EXPECT_EQ(items[0].displayId(), QStringLiteral("ip:192.168.77.20"));
  // The entry has no MAC yet, so the shared address is enough to merge. The ARP sighting brings no
  // model and must not wipe the probed one.
  items = mergeInto(items, phone(kIp, kMac, {S::arp}));
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0].displayId(), kMac);
  EXPECT_EQ(items[0].model, QStringLiteral("SIP-T46S"));
  EXPECT_EQ(items[0].sources, (QSet<S>{S::probe, S::arp}));
  // A second MAC at the same address is another phone; a label of the first merges by MAC.
  items = mergeInto(items, phone(kIp, QStringLiteral("805ec0a1b2c4"), {S::arp}));
  ASSERT_EQ(items.size(), 2);
  items = mergeInto(items, phone(std::nullopt, kMac, {S::label}));
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0].sources, (QSet<S>{S::probe, S::arp, S::label}));
  // known stays once set; mergeOne replaces by key.
  items = mergeOne(items, items[0].withServer(QStringLiteral("d1"), 3, true));
  // This sighting carries no server id, version or known flag; merging it must leave all three as
  // they were.
  items = mergeInto(items, phone(kIp, kMac, {S::pnp}));
  EXPECT_TRUE(items[0].known);
  EXPECT_EQ(items[0].serverId, QStringLiteral("d1"));
  EXPECT_EQ(items[0].serverVersion, 3);
}

TEST(FoundPhones, SourceWire) {
  // Each mixed set pits two sources against each other: probe outranks arp, pnp and label each
  // outrank mdns, and mdns outranks arp. A phone known only from the server goes out as
  // http_probe.
  const std::pair<QSet<S>, const char*> cases[] = {
      {{S::server}, "http_probe"},          {{S::arp, S::probe}, "http_probe"}, {{S::arp}, "arp"},
      {{S::pnp, S::mdns}, "pnp_multicast"}, {{S::label, S::mdns}, "barcode"},   {{S::mdns, S::arp}, "mdns"},
  };
  for (const auto& [sources, wire] : cases)
    EXPECT_EQ(phone(kIp, std::nullopt, sources).sourceWire(), QLatin1String(wire)) << wire;
}

TEST(FoundPhones, ReportBody) {
  FoundPhone gigaset = phone(kIp, QStringLiteral("7c2f80a1b2c3"), {S::arp});
  QJsonObject body = discoveredPhoneReport(gigaset, gigaset.sourceWire());
  // keys() comes back sorted, so this list is too. Unknown values stay in the body as null: a key
  // left out would read as undefined, for which isNull() is false.
  EXPECT_EQ(body.keys(), (QStringList{"addr", "firmware", "mac", "model", "reported_by_device_id", "sip_message",
                                      "source", "user_agent", "vendor"}));
  EXPECT_TRUE(body.value("vendor").isNull());
  EXPECT_EQ(body.value("mac").toString(), QStringLiteral("7c2f80a1b2c3"));
  FoundPhone yealink = phone(kIp, kMac, {S::arp});
  // No vendor was set on either phone: it follows from the MAC, where 805ec0 gives yealink and
  // 7c2f80 above gives null.
  EXPECT_EQ(discoveredPhoneReport(yealink, "arp").value("vendor").toString(), QStringLiteral("yealink"));
  // With a SUBSCRIBE the server reads the rest from the message.
  yealink.sipMessage = QStringLiteral("SUBSCRIBE …");
  yealink.model = QStringLiteral("T46U");
  // The MAC and model are set here, yet both go out as null. The source is what the caller passes,
  // not one worked out from the phone's sources.
  body = discoveredPhoneReport(yealink, "agent");
  for (const char* key : {"mac", "vendor", "model", "firmware"}) EXPECT_TRUE(body.value(key).isNull()) << key;
  EXPECT_EQ(body.value("sip_message").toString(), QStringLiteral("SUBSCRIBE …"));
  EXPECT_EQ(body.value("source").toString(), QStringLiteral("agent"));
}

TEST(FoundPhones, ServerItemsReadStrictly) {
  auto item = [](const char* vendor) {
    return QJsonObject{{"id", "dp1"},
                       {"first_seen_at", "2026-12-01T10:00:00Z"},
                       {"last_seen_at", "2026-12-01T10:00:00Z"},
                       {"seen_count", 2},
                       {"source", "http_probe"},
                       {"state", "new"},
                       {"version", 4},
                       {"mac", "805ec0a1b2c3"},
                       {"vendor", vendor}};
  };
  // Case and surrounding spaces are ignored; the names in the loop below give no vendor instead of
  // an error.
  EXPECT_EQ(DiscoveredPhone::fromJson(item(" Yealink ")).toFoundPhone().vendor, V::yealink);
  for (const char* other : {"polycom", "gigaset", "panasonic"})
    EXPECT_EQ(DiscoveredPhone::fromJson(item(other)).toFoundPhone().vendor, std::nullopt) << other;
  const FoundPhone p = DiscoveredPhone::fromJson(item("snom")).toFoundPhone();
  // The record's own source, http_probe, is not carried over.
  EXPECT_EQ(p.sources, QSet<S>{S::server});
  EXPECT_EQ(p.serverId, QStringLiteral("dp1"));
  EXPECT_EQ(p.serverVersion, 4);
  EXPECT_FALSE(p.known);
  // Each copy breaks one field of a record that parsed above, so the throw can only come from that
  // field.
  QJsonObject missing = item("snom");
  missing.remove("version");
  EXPECT_ANY_THROW(DiscoveredPhone::fromJson(missing));
  QJsonObject wrong = item("snom");
  wrong["seen_count"] = "two";
  EXPECT_ANY_THROW(DiscoveredPhone::fromJson(wrong));
  EXPECT_ANY_THROW(DiscoveredPhoneList::fromJson(QJsonObject{}));
}

TEST(FoundPhones, Titles) {
  FoundPhone p = phone(kIp, std::nullopt, {S::probe});
  // With neither model nor MAC there is no title. A model alone is used as it is, and the MAC
  // prefix 0c383e then puts Fanvil in front.
  EXPECT_EQ(vendorTitle(p), std::nullopt);
  p.model = QStringLiteral("X4U");
  EXPECT_EQ(vendorTitle(p), QStringLiteral("X4U"));
  p.mac = QStringLiteral("0c383ea1b2c3");
  EXPECT_EQ(vendorTitle(p), QStringLiteral("Fanvil X4U"));
}

}  // namespace
