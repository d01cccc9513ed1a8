#pragma once
// Plain values of the WebRTC media engine: configuration, descriptions, directions and
// statistics reports, shaped after the W3C WebRTC interfaces that callers know.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <stdexcept>

namespace tarn::platform::media {

struct IceServer {
  QStringList urls;  // "stun:host:port", "turn:host:port?transport=udp"; "turns:" is refused
  QString username;  // TURN-REST names ("expiry:user") may hold colons
  QString credential;
  bool operator==(const IceServer&) const = default;
};

// An ICE server URL the engine does not use, and why.
struct RefusedIceServer {
  QString url;
  QString reason;
  bool operator==(const RefusedIceServer&) const = default;
};

struct RtcConfiguration {
  QList<IceServer> iceServers;
  QString bundlePolicy = QStringLiteral("balanced");   // balanced, max-compat, max-bundle
  QString iceTransportPolicy = QStringLiteral("all");  // all, relay
  // When not empty, only these local addresses are gathered (tests pin loopback); empty: the
  // machine's interfaces, and loopback where it has nothing else.
  QStringList localAddresses;
};

enum class SdpType { offer, pranswer, answer, rollback };
QString sdpTypeName(SdpType type);

struct RtcSessionDescription {
  SdpType type = SdpType::offer;
  QString sdp;
};

enum class Direction { sendrecv, sendonly, recvonly, inactive };
QString directionName(Direction d);

enum class MediaKind { audio, video };

// The peer connection's aggregate states, as the W3C names them.
enum class PeerConnectionState { new_, connecting, connected, disconnected, failed, closed };
enum class IceGatheringState { new_, gathering, complete };
QString peerConnectionStateName(PeerConnectionState s);

// One entry of a statistics report: W3C type ("inbound-rtp", "candidate-pair" ...), id and
// values under their W3C camelCase names.
struct StatsEntry {
  QString id;
  QString type;
  double timestamp = 0;  // milliseconds
  QVariantMap values;
};
using StatsReport = QList<StatsEntry>;

class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tarn::platform::media
