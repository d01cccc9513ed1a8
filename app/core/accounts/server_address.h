#pragma once
// Server addresses as users type them: validation, the base URL made of them, and the display
// form of a URL. Nothing here throws for user input.
//
// Plain "http" is accepted only for loopback hosts (localhost, 127.0.0.0/8, ::1): tokens and
// realtime auth frames must not travel in the clear. Any other http address is the error
// `scheme`, with insecureScheme set so that the screen can say why (serverAddressErrorText).

#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QString>

#include <optional>

namespace tarn::core {

using types::ServerAddressError;

struct ServerAddress {
  std::optional<QString> host;  // lower case, ":" port when typed, IPv6 in brackets
  std::optional<ServerAddressError> error;
  std::optional<QString> scheme;  // "http" or "https" as typed, lower case
  bool insecureScheme = false;    // error `scheme` because http names a host that is not loopback
};

ServerAddress validateServerAddress(const QString& text);
std::optional<QString> serverAddressHost(const QString& text);
std::optional<ServerAddressError> serverAddressError(const QString& text);
bool isValidHostName(const QString& text);
// An IPv6 address in the textual forms of RFC 4291 section 2.2 (a dotted quad as the last 32
// bits allowed); a zone index ("%eth0") is not part of one.
bool isIpv6Literal(const QString& text);
// "https://" added when no scheme is given; none for anything but https, or http to loopback.
std::optional<QString> normalizeServerUrl(const QString& text);
QString serverHostPort(const QString& url);
QString composeServerUrl(const QString& host, const std::optional<QString>& scheme);

struct ServerFieldInputs {
  QString fieldText;
  std::optional<QString> chosenScheme;  // set when the user picked one explicitly
  QString currentBaseUrl;               // serverBaseUrl
  std::optional<QString> lockedServer;  // managed configuration's locked server (none here)
};
QString effectiveServerUrl(const ServerFieldInputs& in);
std::optional<QString> validServerUrl(const ServerFieldInputs& in);

// A readable English text for logs and for the screens that have no text key for it.
QString serverAddressErrorText(const ServerAddress& address);

}  // namespace tarn::core
