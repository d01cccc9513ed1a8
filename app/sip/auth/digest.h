#pragma once
// HTTP Digest for SIP (RFC 3261 with the algorithms of RFC 7616 / RFC 8760): challenge parsing,
// choosing the strongest challenge, and computing Authorization values. Also the stack's one
// source of random tokens (tags, branches, Call-IDs, cnonces). Event-loop only, no Qt objects.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tarn::sip {

// n secure random bytes as 2n lower-case hex characters.
QString randomHex(int byteCount);

// An algorithm the client cannot compute; what() is "digest algorithm " + the name.
class DigestUnsupported : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DigestChallenge {
  QHash<QString, QString> params;  // lower-case names; quoted values without their quotes

  // None unless the value is a Digest challenge.
  static std::optional<DigestChallenge> parse(const QString& headerValue);
  std::optional<QString> value(const QString& name) const;
  // The algorithm as received, "MD5" when absent.
  QString algorithm() const;
  bool stale() const;  // stale parameter equals "true", any case
};

// Rank of an algorithm name: 2 SHA-512-256, 1 SHA-256, 0 MD5, none when unsupported. Names
// compare case-insensitively, with "-sess" removed and "_" read as "-".
std::optional<int> digestAlgorithmRank(const QString& algorithm);

// The strongest usable challenge of one response's WWW-/Proxy-Authenticate values; the first
// wins among equals.
std::optional<DigestChallenge> pickDigestChallenge(const QStringList& headerValues);

class DigestClient {
 public:
  using CnonceSource = std::function<QString()>;
  // The cnonce source defaults to randomHex(8); tests pass fixed values.
  DigestClient(QString user, QString password, CnonceSource cnonce = {});

  // The Authorization / Proxy-Authorization value. `body` is the request body, hashed for
  // qop "auth-int". Throws DigestUnsupported for an algorithm outside the table.
  QString authorize(const DigestChallenge& challenge, const QString& method, const QString& uri,
                    const QString& body = {});

  const QString& user() const { return user_; }
  // "DigestClient(<user>, <redacted>)": the password never prints.
  QString toString() const { return QStringLiteral("DigestClient(") + user_ + QStringLiteral(", <redacted>)"); }
  // Responses computed so far for a nonce (0 when unknown).
  int nonceCount(const QString& nonce) const { return nonceCounts_.value(nonce, 0); }
  qsizetype trackedNonces() const { return nonceCounts_.size(); }
  // At most this many nonces are remembered; the oldest is forgotten first.
  static constexpr qsizetype kMaxTrackedNonces = 32;

 private:
  QString user_;
  QString password_;  // never logged
  CnonceSource cnonce_;
  QHash<QString, int> nonceCounts_;
  QList<QString> nonceOrder_;
};

// Text safe inside a quoted-string: backslash and double quote escaped.
QString quoteEscaped(const QString& plain);

}  // namespace tarn::sip
