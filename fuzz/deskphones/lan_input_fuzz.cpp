// Feeds arbitrary bytes to every reader of LAN input: none may crash, and what they return
// stays within its bounds (MACs valid, fields at most 64 characters, titles at most 128).
#include "app/settings/deskphones/lan_parsers.h"

#include <QtCore/QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace tarn::settings;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkField(const std::optional<QString>& f) { check(!f || (!f->isEmpty() && f->size() <= 64)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString text = decodeDatagram(bytes);
  check(text.size() <= 8193);
  if (const auto a = parsePnpSubscribe(text)) {
    check(isValidMac(a->mac));
    checkField(a->model);
    checkField(a->version);
    check(a->raw == text);
  }
  if (const auto id = parseSipReply(text)) {
    checkField(id->model);
    checkField(id->version);
  }
  const QHash<QString, QString> headers{{QStringLiteral("server"), text.left(512)},
                                        {QStringLiteral("www-authenticate"), text}};
  if (const auto id = detectFromHttp(headers, text)) checkField(id->model);
  if (const auto t = htmlTitle(text)) check(!t->isEmpty() && t->size() <= 128);
  for (const auto& [address, mac] : parseArpTable(text)) check(isValidMac(mac) && parseIPv4Octets(address));
  for (const MdnsHit& hit : parseAvahiBrowse(text, QStringLiteral("_sip._udp")))
    check(parseIPv4Octets(hit.address).has_value());
  if (const auto mac = macInText(text)) check(isValidMac(*mac));
  if (const auto mac = normaliseArpMac(text.left(64))) check(isValidMac(*mac));
  const AgentParts agent = parseAgentString(text.left(300));
  checkField(agent.model);
  checkField(agent.version);
  if (const auto subnet = buildLanSubnet(text.split(u'\n'))) check(subnet->hosts.size() == 253);
  return 0;
}
