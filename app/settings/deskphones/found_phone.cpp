/*
 * Holds the rules for one phone record and for the list of them: which sightings mean the same
 * device, how two records are combined, and what is sent to the server. A sighting enters through
 * mergeInto(), which looks for its record and lets combine() fill it; displayId() is the key by
 * which mergeOne() later finds a record to replace. The list functions return changed copies and
 * leave their input alone.
 */
#include "app/settings/deskphones/found_phone.h"

#include "app/core/records/record_io.h"

#include <QtCore/QJsonValue>

namespace tarn::settings {

namespace {

// Writes an explicit null for a missing value, so the key stays in the object.
template <class T>
QJsonValue orNull(const std::optional<T>& v) {
  return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

template <class T>
std::optional<T> either(const std::optional<T>& preferred, const std::optional<T>& fallback) {
  return preferred ? preferred : fallback;
}

}  // namespace

QString FoundPhone::displayId() const { return mac ? *mac : QStringLiteral("ip:") + addr.value_or(QString()); }

// One name has to stand for a set of sources, so the order of the checks decides. Sources pnp and
// probe give pnp_multicast; arp with probe gives http_probe, and arp alone gives arp. Whatever
// matches no check also ends as http_probe.
QString FoundPhone::sourceWire() const {
  using S = DiscoverySource;
  if (sources.contains(S::pnp)) return QStringLiteral("pnp_multicast");
  if (sources.contains(S::label)) return QStringLiteral("barcode");
  if (sources.contains(S::mdns)) return QStringLiteral("mdns");
  if (sources.contains(S::arp) && !sources.contains(S::probe)) return QStringLiteral("arp");
  return QStringLiteral("http_probe");
}

std::optional<PhoneVendor> FoundPhone::shownVendor() const { return vendor ? vendor : vendorFromMac(mac); }

// A sighting with a MAC is matched by MAC alone, even if the addresses are equal; the address
// counts only when the sighting has no MAC.
bool FoundPhone::sameDevice(const FoundPhone& record, const FoundPhone& sighting) {
  if (sighting.mac) return record.mac == sighting.mac;
  return record.addr == sighting.addr;
}

// A newer value wins, but a missing one erases nothing: a probe without a MAC keeps the MAC found
// earlier. Sources add up, and known stays true once set. A new field has to be added here too, or
// each merge would lose it.
FoundPhone FoundPhone::combine(const FoundPhone& old, const FoundPhone& sighting) {
  FoundPhone out;
  out.addr = either(sighting.addr, old.addr);
  out.mac = either(sighting.mac, old.mac);
  out.vendor = either(sighting.vendor, old.vendor);
  out.model = either(sighting.model, old.model);
  out.firmware = either(sighting.firmware, old.firmware);
  out.httpPort = either(sighting.httpPort, old.httpPort);
  out.sipMessage = either(sighting.sipMessage, old.sipMessage);
  out.sipPort = either(sighting.sipPort, old.sipPort);
  out.serverId = either(sighting.serverId, old.serverId);
  out.serverVersion = either(sighting.serverVersion, old.serverVersion);
  out.sources = old.sources | sighting.sources;
  out.known = old.known || sighting.known;
  return out;
}

// Empty arguments leave the stored values alone, and conflict can set known but not clear it.
FoundPhone FoundPhone::withServer(const std::optional<QString>& id, std::optional<int> version, bool conflict) const {
  FoundPhone out = *this;
  if (id) out.serverId = id;
  if (version) out.serverVersion = version;
  if (conflict) out.known = true;
  return out;
}

// Empty when neither vendor nor model is known, so the caller has to supply a text of its own.
std::optional<QString> vendorTitle(const FoundPhone& phone) {
  const std::optional<PhoneVendor> vendor = phone.shownVendor();
  if (vendor && phone.model) return vendorLabel(*vendor) + u' ' + *phone.model;
  if (vendor) return vendorLabel(*vendor);
  return phone.model;
}

TARN_RECORD_DEFINE(DiscoveredPhone)
TARN_RECORD_DEFINE(DiscoveredPhoneList)

FoundPhone DiscoveredPhone::toFoundPhone() const {
  FoundPhone out;
  out.sources = {DiscoverySource::server};
  out.addr = addr;
  out.mac = mac;
  out.model = model;
  out.firmware = firmware;
  out.serverId = id;
  out.serverVersion = version;
  if (vendor) out.vendor = vendorFromWire(*vendor);
  return out;
}

QJsonObject discoveredPhoneReport(const FoundPhone& phone, const QString& source) {
  QJsonObject body{{QStringLiteral("addr"), orNull(phone.addr)},
                   {QStringLiteral("sip_message"), orNull(phone.sipMessage)},
                   {QStringLiteral("source"), source},
                   {QStringLiteral("reported_by_device_id"), QJsonValue::Null},
                   {QStringLiteral("user_agent"), QJsonValue::Null},
                   {QStringLiteral("mac"), QJsonValue::Null},
                   {QStringLiteral("vendor"), QJsonValue::Null},
                   {QStringLiteral("model"), QJsonValue::Null},
                   {QStringLiteral("firmware"), QJsonValue::Null}};
  // With the SUBSCRIBE text the server reads these four from the message itself.
  if (!phone.sipMessage) {
    body[QStringLiteral("mac")] = orNull(phone.mac);
    // Uses the shown vendor, so one derived from the MAC is reported as well.
    const std::optional<PhoneVendor> vendor = phone.shownVendor();
    body[QStringLiteral("vendor")] = vendor ? orNull(vendorWire(*vendor)) : QJsonValue(QJsonValue::Null);
    body[QStringLiteral("model")] = orNull(phone.model);
    body[QStringLiteral("firmware")] = orNull(phone.firmware);
  }
  return body;
}

QList<FoundPhone> mergeInto(const QList<FoundPhone>& items, const FoundPhone& sighting) {
  QList<FoundPhone> out = items;
  qsizetype at = -1;
  if (sighting.mac)
    for (qsizetype i = 0; i < out.size() && at < 0; ++i)
      if (out[i].mac == sighting.mac) at = i;
  if (at < 0 && sighting.addr)
    for (qsizetype i = 0; i < out.size() && at < 0; ++i)
      if (out[i].addr == sighting.addr && !(out[i].mac && sighting.mac)) at = i;
  if (at < 0)
    out.append(sighting);
  else
    out[at] = FoundPhone::combine(out[at], sighting);
  return out;
}

// Replaces whole records instead of combining them, so fields empty in updated are lost. If no
// record has its id, the list comes back unchanged.
QList<FoundPhone> mergeOne(const QList<FoundPhone>& items, const FoundPhone& updated) {
  QList<FoundPhone> out = items;
  const QString key = updated.displayId();
  for (FoundPhone& phone : out)
    if (phone.displayId() == key) phone = updated;
  return out;
}

}  // namespace tarn::settings
