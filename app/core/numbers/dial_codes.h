#pragma once
// The server's feature codes (GET /api/v1/me/dial-codes) and the ready-to-dial strings made of
// them, each with a built-in default for servers that do not answer or answer with empty codes.

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace tarn::recents {

struct DialCodes {
  int orbits = 0;
  QString park;
  QString pickup;
  QString prefix;
  QString pull;
  QString testCall;
  QString unpark;
  QString voicemailLeave;

  // Every key required; a null, a non-number orbits or a non-text code throws DecodeError.
  static DialCodes fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  bool operator==(const DialCodes&) const = default;
};

struct ParkCodes {
  QString prefix;   // "*" when empty
  QString park;     // "0" when empty
  QString unpark;   // "1" when empty
  int orbits = 10;  // the server's when above 0
  bool operator==(const ParkCodes&) const = default;
};

ParkCodes parkCodesOf(const DialCodes& codes);

inline constexpr const char* kDefaultPullCode = "*85";
inline constexpr const char* kDefaultVoicemailLeaveCode = "*88";
inline constexpr const char* kDefaultTestCallCode = "*22";

// Prefix and code, each trimmed, joined when both are non-empty; else the fallback.
QString joinedCode(const QString& prefix, const QString& code, const char* fallback);
QString pullCode(const DialCodes& codes);
QString voicemailLeaveCode(const DialCodes& codes);
QString testCallCode(const DialCodes& codes);

}  // namespace tarn::recents
