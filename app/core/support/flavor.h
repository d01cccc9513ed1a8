#pragma once
// Build flavour and the developer overrides that depend on it. This build defines no flavour
// (TARN_FLAVOR unset), so it is always prod and the overrides are always absent.

#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QByteArray>
#include <QtCore/QUrl>

#include <optional>

namespace tarn::core {

// The member whose name equals `define` ("dev", "staging", "prod"); anything else is prod.
types::AppFlavor flavorFromName(const char* define);
types::AppFlavor appFlavor();

struct SipDevOverrides {
  std::optional<QUrl> webSocketUrl;
  std::optional<QByteArray> extraTrustedCertificate;  // DER or PEM bytes
};
// Only the dev flavour reads the defines; `urlDefine` is trimmed, `certDefine` has its white
// space removed and is Base64-decoded.
SipDevOverrides sipDevOverridesFor(types::AppFlavor flavor, const char* urlDefine, const char* certDefine);
SipDevOverrides sipDevOverrides();

// Default server base URL of a flavour: the local development server for dev, else empty.
QString defaultServerBaseUrl(types::AppFlavor flavor);

}  // namespace tarn::core
