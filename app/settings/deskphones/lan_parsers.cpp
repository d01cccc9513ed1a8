#include "app/settings/deskphones/lan_parsers.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>

namespace tarn::settings {

std::optional<std::array<int, 4>> parseIPv4Octets(const QString& text) {
  const QStringList parts = text.trimmed().split(u'.');
  if (parts.size() != 4) return std::nullopt;
  std::array<int, 4> out{};
  for (int i = 0; i < 4; ++i) {
    const QString& p = parts[i];
    if (p.isEmpty() || p.size() > 3) return std::nullopt;
    for (QChar c : p)
      if (c < u'0' || c > u'9') return std::nullopt;
    out[i] = p.toInt();
    if (out[i] > 255) return std::nullopt;
  }
  return out;
}

bool isPrivateIPv4(const QString& text) {
  const auto o = parseIPv4Octets(text);
  if (!o) return false;
  return (*o)[0] == 10 || ((*o)[0] == 172 && (*o)[1] >= 16 && (*o)[1] <= 31) || ((*o)[0] == 192 && (*o)[1] == 168);
}

std::optional<QString> subnet24(const std::optional<QString>& text) {
  if (!text || !isPrivateIPv4(*text)) return std::nullopt;
  const auto o = *parseIPv4Octets(*text);
  return QStringLiteral("%1.%2.%3").arg(o[0]).arg(o[1]).arg(o[2]);
}

std::optional<LanSubnet> buildLanSubnet(const QStringList& addresses) {
  for (const QString& address : addresses) {
    const std::optional<QString> prefix = subnet24(address);
    if (!prefix) continue;
    const int last = (*parseIPv4Octets(address))[3];
    if (last == 0 || last == 255) continue;
    LanSubnet subnet{address.trimmed(), *prefix, {}};
    for (int host = 1; host <= 254; ++host)
      if (host != last) subnet.hosts << *prefix + u'.' + QString::number(host);
    return subnet;
  }
  return std::nullopt;
}

QList<std::pair<QString, QString>> parseArpTable(const QString& text) {
  static const QRegularExpression kLines(QStringLiteral("\r\n|\r|\n"));
  static const QRegularExpression kAddress(QStringLiteral("(\\d{1,3}(?:\\.\\d{1,3}){3})"));
  static const QRegularExpression kMac(QStringLiteral("([0-9A-Fa-f]{1,2}(?:[:-][0-9A-Fa-f]{1,2}){5})"));
  QList<std::pair<QString, QString>> out;
  const QStringList lines = text.split(kLines);
  for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 4096); ++i) {
    // A line of the table is short; a long one is not a table line.
    const QString line = lines[i].left(512);
    const QRegularExpressionMatch a = kAddress.match(line);
    const QRegularExpressionMatch m = kMac.match(line);
    if (!a.hasMatch() || !m.hasMatch() || !parseIPv4Octets(a.captured(1))) continue;
    const std::optional<QString> mac = normaliseArpMac(m.captured(1));
    if (!mac) continue;
    out.append({a.captured(1), *mac});
  }
  return out;
}

QString randomToken() {
  static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  QString out;
  for (int i = 0; i < 10; ++i) out += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(36)]);
  return out;
}

QString buildSipOptions(const QString& host, const QString& localAddress, int localPort,
                        const std::function<QString()>& token) {
  const QString crlf = QStringLiteral("\r\n");
  QString text;
  text += QStringLiteral("OPTIONS sip:") + host + QStringLiteral(" SIP/2.0") + crlf;
  text += QStringLiteral("Via: SIP/2.0/UDP ") + localAddress + u':' + QString::number(localPort) +
          QStringLiteral(";branch=z9hG4bK") + token() + QStringLiteral(";rport") + crlf;
  text += QStringLiteral("Max-Forwards: 70") + crlf;
  text += QStringLiteral("From: <sip:discovery@") + localAddress + QStringLiteral(">;tag=") + token() + crlf;
  text += QStringLiteral("To: <sip:") + host + u'>' + crlf;
  text += QStringLiteral("Call-ID: ") + token() + u'@' + localAddress + crlf;
  text += QStringLiteral("CSeq: 1 OPTIONS") + crlf;
  text += QStringLiteral("Accept: application/sdp") + crlf;
  text += QStringLiteral("Content-Length: 0") + crlf + crlf;
  return text;
}

QString decodeUtf8(const QByteArray& bytes) {
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  return decode(bytes);
}

QString decodeDatagram(const QByteArray& bytes) { return decodeUtf8(bytes.left(kMaxPnpDatagram + 1)); }

namespace {

constexpr int kMaxHeaderLines = 100;

// The status line and headers of `head` (without the blank line); none when malformed.
std::optional<QHash<QString, QString>> readHeaders(const QByteArray& head) {
  const QList<QByteArray> lines = head.split('\n');
  if (lines.isEmpty() || !lines.first().startsWith("HTTP/") || lines.size() > kMaxHeaderLines) return std::nullopt;
  QHash<QString, QString> headers;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon < 1) continue;
    const QString name = decodeUtf8(line.left(colon)).trimmed().toLower();
    const QString value = decodeUtf8(line.mid(colon + 1)).trimmed();
    QString& joined = headers[name];
    joined = joined.isEmpty() ? value : joined + QStringLiteral(", ") + value;
  }
  return headers;
}

}  // namespace

std::optional<ProbeAnswer> readProbeAnswer(int port, const QByteArray& reply) {
  const qsizetype headEnd = reply.indexOf("\r\n\r\n");
  if (headEnd < 0) return std::nullopt;
  std::optional<QHash<QString, QString>> headers = readHeaders(reply.left(headEnd).replace("\r\n", "\n"));
  if (!headers) return std::nullopt;
  return ProbeAnswer{port, std::move(*headers), decodeUtf8(reply.mid(headEnd + 4, kMaxProbeBody))};
}

namespace {
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

QList<MdnsHit> parseAvahiBrowse(const QString& text, const QString& type) {
  QList<MdnsHit> hits;
  const QStringList lines = text.split(u'\n');
  for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 4096); ++i) {
    const QStringList f = lines[i].left(2048).split(u';');
    if (f.size() < 9 || f[0] != u"=" || f[2] != u"IPv4" || f[4] != type) continue;
    if (!parseIPv4Octets(f[7])) continue;
    // avahi-browse escapes its fields as "\DDD" decimal bytes.
    QByteArray name;
    const QByteArray raw = f[3].toUtf8();
    for (qsizetype k = 0; k < raw.size(); ++k) {
      if (raw[k] == '\\' && k + 3 < raw.size() && isAsciiDigit(raw[k + 1]) && isAsciiDigit(raw[k + 2]) &&
          isAsciiDigit(raw[k + 3])) {
        name += static_cast<char>(raw.mid(k + 1, 3).toInt());
        k += 3;
      } else {
        name += raw[k];
      }
    }
    hits.append({QString::fromUtf8(name), f[7]});
  }
  return hits;
}

std::optional<QString> sipHeaderValue(const QStringList& lines, const QString& lowerName) {
  for (const QString& line : lines) {
    const qsizetype colon = line.indexOf(u':');
    if (colon < 1) continue;
    if (line.left(colon).trimmed().toLower() == lowerName) return line.mid(colon + 1).trimmed();
  }
  return std::nullopt;
}

std::optional<PnpAnnouncement> parsePnpSubscribe(const QString& text) {
  if (text.size() > kMaxPnpDatagram || !text.startsWith(QLatin1String("SUBSCRIBE "))) return std::nullopt;
  static const QRegularExpression kLineBreak(QStringLiteral("\r?\n"));
  static const QRegularExpression kEmptyLine(QStringLiteral("\r?\n\r?\n"));
  const qsizetype end = text.indexOf(kEmptyLine);
  const QStringList lines = (end < 0 ? text : text.left(end)).split(kLineBreak);
  if (lines.size() > 64) return std::nullopt;
  std::optional<QString> event = sipHeaderValue(lines, QStringLiteral("event"));
  if (!event) event = sipHeaderValue(lines, QStringLiteral("o"));
  if (!event || !event->toLower().startsWith(QLatin1String("ua-profile"))) return std::nullopt;
  std::optional<QString> contact = sipHeaderValue(lines, QStringLiteral("contact"));
  if (!contact) contact = sipHeaderValue(lines, QStringLiteral("m"));
  if (!contact) return std::nullopt;
  const QLatin1String urn("urn:uuid:");
  const qsizetype at = contact->toLower().indexOf(urn);
  if (at < 0 || contact->size() < at + urn.size() + 36) return std::nullopt;
  const QString uuid = contact->mid(at + urn.size(), 36);
  const std::optional<QString> mac = strictMac(uuid.split(u'-').constLast());
  if (!mac) return std::nullopt;
  PnpAnnouncement out{*mac, std::nullopt, std::nullopt, std::nullopt, text};
  if (const std::optional<QString> agent = sipHeaderValue(lines, QStringLiteral("user-agent"))) {
    const AgentParts parts = parseAgentString(*agent);
    out.vendor = parts.vendor;
    out.model = parts.model;
    out.version = parts.version;
  }
  return out;
}

PnpGate::PnpGate(Now now) : now_(std::move(now)) {}

bool PnpGate::acceptPnpSource(const QString& address) {
  using std::chrono::milliseconds;
  const milliseconds now = now_();
  const milliseconds cutOff = now - std::chrono::seconds(60);
  if (recentBySource_.size() > 1024) {
    for (auto it = recentBySource_.begin(); it != recentBySource_.end();) {
      const bool stale = std::all_of(it->cbegin(), it->cend(), [&](milliseconds t) { return t < cutOff; });
      it = stale ? recentBySource_.erase(it) : std::next(it);
    }
  }
  QList<milliseconds>& times = recentBySource_[address];
  times.removeIf([&](milliseconds t) { return t < cutOff; });
  if (times.size() >= 20) {
    ++dropped_;
    return false;
  }
  times.append(now);
  return true;
}

bool PnpGate::acceptPnpMac(const QString& mac) {
  if (seenMacs_.contains(mac)) return true;
  if (seenMacs_.size() >= 256) {
    ++dropped_;
    return false;
  }
  seenMacs_.insert(mac);
  return true;
}

}  // namespace tarn::settings
