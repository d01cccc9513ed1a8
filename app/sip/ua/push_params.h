#pragma once
// Contact URI push parameters of the desktop client (RFC 8599 style, through the push relay).

#include "app/sip/ua/sip_ua_config.h"

#include <QtCore/QString>

#include <optional>

namespace tarn::sip {

// The desktop push token record as the notifications side keeps it.
struct DesktopPushToken {
  QString token;  // lower-case hex; secret, never logged
  QString topic;
  bool sandbox = false;
};

// Empty without a token; else pn-provider, pn-param, pn-prid, velk-apns-env in that order.
ContactParams desktopPushContactParams(const std::optional<DesktopPushToken>& token);

}  // namespace tarn::sip
