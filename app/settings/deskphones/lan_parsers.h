#pragma once
// What the LAN hands us, read with bounds: IPv4 address texts and the /24 to sweep, the ARP
// table, datagrams (UTF-8 with replacement, at most 8193 bytes kept), plug-and-play SUBSCRIBEs
// (8192 characters, 64 head lines) and the gate that limits them per sender and in MACs.
// Pure functions except PnpGate, which keeps its bookkeeping and reads an injected clock.

#include "app/settings/deskphones/phone_identity.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace tarn::settings {

// Four dot-separated parts of 1 to 3 digits, each at most 255.
std::optional<std::array<int, 4>> parseIPv4Octets(const QString& text);
// 10/8, 172.16/12, 192.168/16.
bool isPrivateIPv4(const QString& text);
// The first three octets of a private address joined by ".", else none.
std::optional<QString> subnet24(const std::optional<QString>& text);

struct LanSubnet {
  QString ownAddress;
  QString prefix;
  QStringList hosts;  // prefix.1 … prefix.254 without the own address: 253 hosts
};
std::optional<LanSubnet> buildLanSubnet(const QStringList& addresses);

// (address, normalised MAC) pairs in line order; at most 4096 lines are read.
QList<std::pair<QString, QString>> parseArpTable(const QString& text);

// The OPTIONS probe; `token` draws one 10-character [0-9a-z] token per call.
QString buildSipOptions(const QString& host, const QString& localAddress, int localPort,
                        const std::function<QString()>& token);
QString randomToken();

// UTF-8 with malformed sequences replaced.
QString decodeUtf8(const QByteArray& bytes);
// The first 8193 bytes as UTF-8, malformed sequences replaced.
QString decodeDatagram(const QByteArray& bytes);
inline constexpr qsizetype kMaxPnpDatagram = 8192;

// The answer of one HTTP probe: header names in lower case, the values of a repeated one joined
// by ", ", the body cut to kMaxProbeBody bytes and decoded.
inline constexpr qsizetype kMaxProbeBody = 16384;
struct ProbeAnswer {
  int port = 0;
  QHash<QString, QString> headers;
  QString body;
};
// A reply as read from the socket (status line, headers, blank line, body); none without the
// blank line, without a status line of "HTTP/" or with more than 100 head lines.
std::optional<ProbeAnswer> readProbeAnswer(int port, const QByteArray& reply);

struct MdnsHit {
  QString name;
  QString address;
};
// Reads avahi-browse's parsable resolved lines ("=;if;IPv4;name;type;domain;host;address;port;txt").
QList<MdnsHit> parseAvahiBrowse(const QString& text, const QString& type);

struct PnpAnnouncement {
  QString mac;
  std::optional<PhoneVendor> vendor;
  std::optional<QString> model;
  std::optional<QString> version;
  QString raw;
};

std::optional<QString> sipHeaderValue(const QStringList& lines, const QString& lowerName);
std::optional<PnpAnnouncement> parsePnpSubscribe(const QString& text);

// The acceptance limits of plug-and-play datagrams: 20 per sender within 60 s, 256 MACs.
// Refusals are counted (dropped()) and never logged: the sender is anyone on the LAN.
class PnpGate {
 public:
  using Now = std::function<std::chrono::milliseconds()>;
  explicit PnpGate(Now now);
  bool acceptPnpSource(const QString& address);
  bool acceptPnpMac(const QString& mac);
  void countDrop() { ++dropped_; }
  int dropped() const { return dropped_; }
  int trackedSources() const { return static_cast<int>(recentBySource_.size()); }

 private:
  Now now_;
  QHash<QString, QList<std::chrono::milliseconds>> recentBySource_;
  QSet<QString> seenMacs_;
  int dropped_ = 0;
};

}  // namespace tarn::settings
