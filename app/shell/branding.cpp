#include "app/shell/branding.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/server_address.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonDocument>

namespace tarn::shell {

namespace {

std::optional<QString> textField(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QString withoutTrailingSlash(QString url) {
  while (url.endsWith(u'/')) url.chop(1);
  return url;
}

platform::RequestOptions brandingRequest(const platform::HttpClient& client, const QString& url,
                                         platform::ResponseType type) {
  platform::RequestOptions o = client.newRequest(QStringLiteral("GET"), url);
  o.connectTimeout = kBrandingTimeout;
  o.receiveTimeout = kBrandingTimeout;
  o.responseType = type;
  return o;
}

// A short reason for the log: the failure kind and status, never the address or body.
QString describeFailure(const platform::HttpException& e) {
  QString out = platform::toString(e.kind);
  if (e.response) out += QStringLiteral(" %1").arg(e.response->statusCode);
  return out;
}

}  // namespace

ServerBranding ServerBranding::fromJson(const QJsonObject& json, const QString& serverAddress) {
  ServerBranding b;
  b.productName = textField(json, "product_name").value_or(QString()).trimmed();
  if (json.value(QLatin1String("has_logo")).toBool(false))
    b.logoUrl = withoutTrailingSlash(serverAddress) + QLatin1String(kBrandingLogoPath);
  b.primaryColour = textField(json, "primary_color");
  b.accentColour = textField(json, "accent_color");
  return b;
}

QJsonObject ServerBranding::toJson() const {
  QJsonObject o{{QStringLiteral("product_name"), productName}, {QStringLiteral("has_logo"), logoUrl.has_value()}};
  if (primaryColour) o.insert(QStringLiteral("primary_color"), *primaryColour);
  if (accentColour) o.insert(QStringLiteral("accent_color"), *accentColour);
  return o;
}

QCoro::Task<std::optional<ServerBranding>> fetchServerBranding(std::shared_ptr<platform::HttpClient> client,
                                                               QString serverAddress) {
  // The address is the one the user entered; only https, or http to this machine, is read.
  const std::optional<QString> base = core::normalizeServerUrl(serverAddress.trimmed());
  if (!client || serverAddress.trimmed().isEmpty() || !base) co_return std::nullopt;
  const QString server = withoutTrailingSlash(*base);

  platform::RequestOptions request = brandingRequest(*client, server + QLatin1String(kBrandingPath), platform::ResponseType::bytes);
  request.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
  platform::Response reply;
  try {
    reply = co_await client->fetch(std::move(request));
  } catch (const platform::HttpException& e) {
    qInfo().noquote() << "[shell] no server branding:" << describeFailure(e);
    co_return std::nullopt;
  }
  const QJsonDocument doc = QJsonDocument::fromJson(reply.bytes);
  if (!doc.isObject()) {
    qInfo().noquote() << "[shell] no server branding: the reply is not a JSON object";
    co_return std::nullopt;
  }
  ServerBranding branding = ServerBranding::fromJson(doc.object(), server);
  if (branding.logoUrl) {
    platform::RequestOptions logoRequest = brandingRequest(*client, *branding.logoUrl, platform::ResponseType::bytes);
    try {
      const platform::Response logo = co_await client->fetch(std::move(logoRequest));
      if (!logo.bytes.isEmpty()) branding.logoBytes = logo.bytes;
    } catch (const platform::HttpException& e) {
      // The logo address stays: the sign-in screen may still load it, else shows the mark.
      qInfo().noquote() << "[shell] branding logo not read:" << describeFailure(e);
    }
  }
  co_return branding;
}

const platform::FutureProvider<std::optional<ServerBranding>> serverBrandingProvider(
    QStringLiteral("serverBrandingProvider"), [](platform::Ref& ref) -> QCoro::Task<std::optional<ServerBranding>> {
      const QString server = ref.watch(core::serverBaseUrlProvider);
      // A client of its own without interceptors: the branding is public and gets no token.
      auto client = std::make_shared<platform::HttpClient>();
      ref.onDispose([client] { client->close(true); });
      co_return co_await fetchServerBranding(client, server);
    });

BrandLogoView brandLogoView(const std::optional<ServerBranding>& branding) {
  if (!branding || !branding->logoUrl) return {};
  BrandLogoView view;
  if (!branding->productName.isEmpty()) view.label = branding->productName;
  if (branding->logoBytes)
    view.imageSource = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(branding->logoBytes->toBase64());
  else
    view.imageSource = *branding->logoUrl;
  return view;
}

}  // namespace tarn::shell
