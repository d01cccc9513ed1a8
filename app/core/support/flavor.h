#pragma once
// Build flavour and the developer overrides that depend on it. This build defines no flavour
// (TARN_FLAVOR unset), so it is always prod and the defines give no override; a developer build
// may still trust one extra SIP certificate from a file (below).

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
// A developer build (no NDEBUG) also trusts the certificate in the file that
// TARN_DEV_SIP_CERTIFICATE names (scripts/run points it at its Kamailio's certificate); a release
// build trusts nothing extra, whatever the environment says.
inline constexpr const char* kDeveloperSipCertificateVariable = "TARN_DEV_SIP_CERTIFICATE";
SipDevOverrides sipDevOverridesOfDeveloperBuild(bool releaseBuild, const QString& certificateFile);
SipDevOverrides sipDevOverrides();

// Default server base URL of a flavour: the local development server for dev, else empty.
QString defaultServerBaseUrl(types::AppFlavor flavor);

}  // namespace tarn::core
