#pragma once
// What a user agent is started with. Immutable value; replaced as a whole when a field changes.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace tarn::sip {

// Extra Contact URI parameters in their order (push parameters).
using ContactParams = QList<QPair<QString, QString>>;

struct SipUaConfig {
  QUrl wsUri;          // its scheme decides the Via transport token (wss -> WSS, else WS)
  QString domain;      // registrar "sip:" + domain, host of the address of record
  QString user;        // user part of the address of record
  QString authUser;    // digest user name
  QString password;    // secret: never printed
  QString instanceId;  // device UUID for +sip.instance
  int expires = 600;   // requested registration lifetime, seconds
  QString userAgent;   // User-Agent header
  std::optional<QByteArray> extraCertificate;
  ContactParams contactParams;

  // "sip:" + user + "@" + domain, with both parts escaped so they cannot leave the URI.
  QString addressOfRecord() const;
  // "SipUaConfig(sip:user@domain, auth: <authUser>, <redacted>)": nothing else prints.
  QString toString() const {
    return QStringLiteral("SipUaConfig(") + addressOfRecord() + QStringLiteral(", auth: ") + authUser +
           QStringLiteral(", <redacted>)");
  }
};

}  // namespace tarn::sip
