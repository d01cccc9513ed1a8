#include "app/sip/auth/digest.h"

#include "app/platform/crypto/crypto.h"

#include <QtCore/QByteArray>

namespace tarn::sip {
namespace {

QString normalisedAlgorithm(const QString& algorithm) {
  return algorithm.toUpper().remove(QStringLiteral("-SESS")).replace(u'_', u'-');
}

// Hex digest of the UTF-8 text under the given algorithm.
QString hashHex(const QString& algorithm, const QString& text) {
  const QString n = normalisedAlgorithm(algorithm);
  const QByteArray bytes = text.toUtf8();
  if (n == u"MD5") return platform::toHex(platform::md5(bytes));
  if (n == u"SHA-256" || n == u"SHA256") return platform::toHex(platform::sha256(bytes));
  if (n == u"SHA-512-256") return platform::toHex(platform::sha512_256(bytes));
  throw DigestUnsupported("digest algorithm " + algorithm.toStdString());
}

// A value that came from the server in quoted form keeps its escape pairs; a stray quote or a
// trailing backslash is escaped so that it cannot end the quoted-string early.
QString requoted(const QString& v) {
  QString out;
  out.reserve(v.size() + 2);
  for (qsizetype i = 0; i < v.size(); ++i) {
    const QChar c = v[i];
    if (c == u'\\') {
      out += c;
      out += i + 1 < v.size() ? v[++i] : QChar(u'\\');
    } else if (c == u'"') {
      out += QStringLiteral("\\\"");
    } else {
      out += c;
    }
  }
  return out;
}

// Bare values (algorithm) must stay one token.
bool isBareToken(const QString& v) {
  if (v.isEmpty()) return false;
  for (QChar c : v)
    if (c.isSpace() || c == u',' || c == u'"' || c == u';' || c.unicode() < 0x20) return false;
  return true;
}

}  // namespace

QString randomHex(int byteCount) { return platform::randomHex(byteCount); }

QString quoteEscaped(const QString& plain) {
  QString out;
  out.reserve(plain.size());
  for (QChar c : plain) {
    if (c == u'\\' || c == u'"') out += u'\\';
    out += c;
  }
  return out;
}

std::optional<DigestChallenge> DigestChallenge::parse(const QString& headerValue) {
  const QString v = headerValue.trimmed();
  if (!v.startsWith(QStringLiteral("digest"), Qt::CaseInsensitive)) return std::nullopt;
  DigestChallenge c;
  const QStringView rest = QStringView(v).sliced(6);
  qsizetype i = 0;
  const qsizetype n = rest.size();
  auto isNameChar = [](QChar ch) {
    const char16_t u = ch.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
  };
  // Scan for name = value pairs anywhere in the text, as a regex search would.
  while (i < n) {
    if (!isNameChar(rest[i])) {
      ++i;
      continue;
    }
    qsizetype nameStart = i;
    while (i < n && isNameChar(rest[i])) ++i;
    const qsizetype nameEnd = i;
    qsizetype j = i;
    while (j < n && rest[j].isSpace()) ++j;
    if (j >= n || rest[j] != u'=') continue;
    ++j;
    while (j < n && rest[j].isSpace()) ++j;
    QString value;
    bool matched = false;
    if (j < n && rest[j] == u'"') {
      qsizetype k = j + 1;
      while (k < n && rest[k] != u'"') k += (rest[k] == u'\\' && k + 1 < n) ? 2 : 1;
      if (k < n) {
        value = rest.sliced(j + 1, k - j - 1).toString();
        i = k + 1;
        matched = true;
      }
    }
    if (!matched) {
      qsizetype k = j;
      while (k < n && rest[k] != u',' && !rest[k].isSpace()) ++k;
      if (k == j) {
        i = nameEnd;
        continue;
      }
      value = rest.sliced(j, k - j).toString();
      i = k;
    }
    c.params.insert(rest.sliced(nameStart, nameEnd - nameStart).toString().toLower(), value);
  }
  return c;
}

std::optional<QString> DigestChallenge::value(const QString& name) const {
  const auto it = params.constFind(name);
  if (it == params.cend()) return std::nullopt;
  return *it;
}

QString DigestChallenge::algorithm() const {
  return value(QStringLiteral("algorithm")).value_or(QStringLiteral("MD5"));
}

bool DigestChallenge::stale() const {
  return value(QStringLiteral("stale")).value_or(QString()).compare(u"true", Qt::CaseInsensitive) == 0;
}

std::optional<int> digestAlgorithmRank(const QString& algorithm) {
  const QString n = normalisedAlgorithm(algorithm);
  if (n == u"SHA-512-256") return 2;
  if (n == u"SHA-256" || n == u"SHA256") return 1;
  if (n == u"MD5") return 0;
  return std::nullopt;
}

std::optional<DigestChallenge> pickDigestChallenge(const QStringList& headerValues) {
  std::optional<DigestChallenge> best;
  int bestRank = -1;
  for (const QString& v : headerValues) {
    auto c = DigestChallenge::parse(v);
    if (!c) continue;
    const auto rank = digestAlgorithmRank(c->algorithm());
    if (!rank || !isBareToken(c->algorithm())) continue;
    if (*rank > bestRank) {
      bestRank = *rank;
      best = std::move(c);
    }
  }
  return best;
}

DigestClient::DigestClient(QString user, QString password, CnonceSource cnonce)
    : user_(std::move(user)), password_(std::move(password)), cnonce_(std::move(cnonce)) {
  if (!cnonce_) cnonce_ = [] { return randomHex(8); };
}

QString DigestClient::authorize(const DigestChallenge& challenge, const QString& method, const QString& uri,
                                const QString& body) {
  const QString alg = challenge.algorithm();
  const QString realm = challenge.value(QStringLiteral("realm")).value_or(QString());
  const QString nonce = challenge.value(QStringLiteral("nonce")).value_or(QString());
  const QString cnonce = cnonce_();

  QString ha1 = hashHex(alg, user_ + u':' + realm + u':' + password_);
  if (alg.toUpper().endsWith(u"-SESS")) ha1 = hashHex(alg, ha1 + u':' + nonce + u':' + cnonce);

  // qop tokens are case-insensitive (RFC 7616); "auth" is preferred over "auth-int".
  bool offersAuth = false, offersAuthInt = false;
  for (const QString& piece : challenge.value(QStringLiteral("qop")).value_or(QString()).split(u',')) {
    const QString t = piece.trimmed();
    if (t.compare(u"auth", Qt::CaseInsensitive) == 0) offersAuth = true;
    if (t.compare(u"auth-int", Qt::CaseInsensitive) == 0) offersAuthInt = true;
  }
  const QString qop = offersAuth ? QStringLiteral("auth") : offersAuthInt ? QStringLiteral("auth-int") : QString();

  QString a2 = method + u':' + uri;
  if (qop == u"auth-int") a2 += u':' + hashHex(alg, body);
  const QString ha2 = hashHex(alg, a2);

  QString response;
  QString nc;
  if (qop.isEmpty()) {
    response = hashHex(alg, ha1 + u':' + nonce + u':' + ha2);
  } else {
    int count = nonceCounts_.value(nonce, 0) + 1;
    if (!nonceCounts_.contains(nonce)) {
      nonceOrder_.append(nonce);
      if (nonceOrder_.size() > kMaxTrackedNonces) nonceCounts_.remove(nonceOrder_.takeFirst());
    }
    nonceCounts_.insert(nonce, count);
    nc = QStringLiteral("%1").arg(count, 8, 16, QChar(u'0'));
    response = hashHex(alg, ha1 + u':' + nonce + u':' + nc + u':' + cnonce + u':' + qop + u':' + ha2);
  }

  QString out = QStringLiteral("Digest username=\"") + quoteEscaped(user_) + QStringLiteral("\", realm=\"") +
                requoted(realm) + QStringLiteral("\", nonce=\"") + requoted(nonce) + QStringLiteral("\", uri=\"") +
                quoteEscaped(uri) + QStringLiteral("\", response=\"") + response + QStringLiteral("\", algorithm=") +
                alg;
  if (!qop.isEmpty())
    out += QStringLiteral(", qop=") + qop + QStringLiteral(", nc=") + nc + QStringLiteral(", cnonce=\"") +
           quoteEscaped(cnonce) + u'"';
  if (const auto opaque = challenge.value(QStringLiteral("opaque")))
    out += QStringLiteral(", opaque=\"") + requoted(*opaque) + u'"';
  return out;
}

}  // namespace tarn::sip
