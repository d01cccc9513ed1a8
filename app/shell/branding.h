#pragma once
// The server's public branding: the product name that replaces the built-in one in titles and
// texts, and the logo of the sign-in screen. Read without a bearer token (it is public and
// needed before sign-in), from the current server address only.
// Threading: event loop only.

#include "app/core/records/record.h"
#include "app/platform/state/provider.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace tarn::platform {
class HttpClient;
}
namespace tarn::core {
class SecureStore;
}

namespace tarn::shell {

inline constexpr const char* kBrandingPath = "/api/v1/public/branding";
inline constexpr const char* kBrandingLogoPath = "/api/v1/public/branding/logo";
inline constexpr std::chrono::milliseconds kBrandingTimeout{4000};

// Nothing is required in the reply: a key that is missing or not of its type counts as absent,
// so fromJson and toJson are written out (the logo address and bytes are not reply keys).
#define TARN_SERVER_BRANDING(F)                                                                 \
  F(QString, productName, "product_name")        /* trimmed; empty when the server gave none */ \
  F(std::optional<QString>, logoUrl, "logo_url") /* server address + the logo path */           \
  F(std::optional<QByteArray>, logoBytes, "logo_bytes")                                         \
  F(std::optional<QString>, primaryColour, "primary_color")                                     \
  F(std::optional<QString>, accentColour, "accent_color")

struct ServerBranding {
  TARN_RECORD(ServerBranding, TARN_SERVER_BRANDING)
  static ServerBranding fromJson(const QJsonObject& json, const QString& serverAddress);
  // The reply's form (without the logo bytes).
  QJsonObject toJson() const;
};

struct BrandingFetch {
  std::optional<ServerBranding> branding;
  bool clientFailed = false;  // the request failed in the HTTP client (status, network, time-out)
};

// The branding of the server at serverAddress, with its logo when it has one; none when there
// is no usable address or the request fails (logged). A logo that cannot be had leaves
// logoBytes none. The client should have no interceptors, so no token is ever attached.
QCoro::Task<BrandingFetch> fetchServerBranding(std::shared_ptr<platform::HttpClient> client, QString serverAddress);

// The last branding read, kept in the device's secure store for the server it came from.
inline constexpr const char* kStoredBrandingKey = "velk.branding";
// Logos above this size are not kept (the store is rewritten whole on every write).
inline constexpr qsizetype kStoredLogoLimit = 256 * 1024;
QCoro::Task<void> storeBranding(core::SecureStore& store, QString serverAddress, ServerBranding branding);
// The kept branding when it is for serverAddress, else none; an unreadable copy gives none.
QCoro::Task<std::optional<ServerBranding>> storedBranding(core::SecureStore& store, QString serverAddress);

// Follows serverBaseUrlProvider; a new address fetches again. When the request fails in the
// HTTP client, the kept copy of the same server stands in.
extern const platform::FutureProvider<std::optional<ServerBranding>> serverBrandingProvider;

// What BrandLogo shows: an image source (a data: URL of the logo bytes, else the logo address)
// with its label for assistive technology, or the product mark when the source is empty.
struct BrandLogoView {
  QString imageSource;
  std::optional<QString> label;
  bool operator==(const BrandLogoView&) const = default;
};
BrandLogoView brandLogoView(const std::optional<ServerBranding>& branding);

}  // namespace tarn::shell
