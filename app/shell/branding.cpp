#include "app/shell/branding.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/accounts/server_address.h"
#include "app/core/records/record_io.h"
#include "app/platform/async/outcome.h"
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

TARN_RECORD_DEFINE_TEXT(ServerBranding)

QJsonObject ServerBranding::toJson() const {
  QJsonObject o{{QStringLiteral("product_name"), productName}, {QStringLiteral("has_logo"), logoUrl.has_value()}};
  if (primaryColour) o.insert(QStringLiteral("primary_color"), *primaryColour);
  if (accentColour) o.insert(QStringLiteral("accent_color"), *accentColour);
  return o;
}

QCoro::Task<BrandingFetch> fetchServerBranding(std::shared_ptr<platform::HttpClient> client, QString serverAddress) {
  // The address is the one the user entered; only https, or http to this machine, is read.
  const std::optional<QString> base = core::normalizeServerUrl(serverAddress.trimmed());
  if (!client || serverAddress.trimmed().isEmpty() || !base) co_return BrandingFetch{};
  const QString server = withoutTrailingSlash(*base);

  platform::RequestOptions request =
      brandingRequest(*client, server + QLatin1String(kBrandingPath), platform::ResponseType::bytes);
  request.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
  platform::Response reply;
  try {
    reply = co_await client->fetch(std::move(request));
  } catch (const platform::HttpException& e) {
    // A cancelled request belongs to a holder that is gone: nothing to say or stand in.
    if (e.kind == platform::HttpFailureKind::cancel) co_return BrandingFetch{};
    qInfo().noquote() << "[shell] no server branding:" << describeFailure(e);
    co_return BrandingFetch{std::nullopt, true};
  }
  const QJsonDocument doc = QJsonDocument::fromJson(reply.bytes);
  if (!doc.isObject()) {
    qInfo().noquote() << "[shell] no server branding: the reply is not a JSON object";
    co_return BrandingFetch{};
  }
  ServerBranding branding = ServerBranding::fromJson(doc.object(), server);
  if (branding.logoUrl) {
    platform::RequestOptions logoRequest = brandingRequest(*client, *branding.logoUrl, platform::ResponseType::bytes);
    try {
      const platform::Response logo = co_await client->fetch(std::move(logoRequest));
      if (!logo.bytes.isEmpty()) branding.logoBytes = logo.bytes;
    } catch (const platform::HttpException& e) {
      if (e.kind == platform::HttpFailureKind::cancel) co_return BrandingFetch{};
      // The logo address stays: the sign-in screen may still load it, else shows the mark.
      qInfo().noquote() << "[shell] branding logo not read:" << describeFailure(e);
    }
  }
  co_return BrandingFetch{std::move(branding), false};
}

QCoro::Task<void> storeBranding(core::SecureStore& store, QString serverAddress, ServerBranding branding) {
  QJsonObject kept{{QStringLiteral("server"), serverAddress}, {QStringLiteral("branding"), branding.toJson()}};
  if (branding.logoBytes && branding.logoBytes->size() <= kStoredLogoLimit)
    kept.insert(QStringLiteral("logo"), QString::fromLatin1(branding.logoBytes->toBase64()));
  const QString key = QString::fromLatin1(kStoredBrandingKey);
  const std::optional<QString> text = QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact));
  QCoro::Task<bool> keeping =
      platform::stepOrNote([&] { return store.write(key, text); }, "shell", "the branding was not kept");
  (void)co_await std::move(keeping);
}

QCoro::Task<std::optional<ServerBranding>> storedBranding(core::SecureStore& store, QString serverAddress) {
  const QString key = QString::fromLatin1(kStoredBrandingKey);
  QCoro::Task<std::optional<QString>> reading = platform::valueOr(
      [&] { return store.read(key); }, std::optional<QString>{}, "shell", "the kept branding could not be read");
  const std::optional<QString> text = co_await std::move(reading);
  if (!text) co_return std::nullopt;
  const QJsonObject kept = QJsonDocument::fromJson(text->toUtf8()).object();
  if (kept.value(QStringLiteral("server")).toString() != serverAddress ||
      !kept.value(QStringLiteral("branding")).isObject())
    co_return std::nullopt;
  const QString base = withoutTrailingSlash(core::normalizeServerUrl(serverAddress.trimmed()).value_or(serverAddress));
  ServerBranding branding = ServerBranding::fromJson(kept.value(QStringLiteral("branding")).toObject(), base);
  if (const QJsonValue logo = kept.value(QStringLiteral("logo")); logo.isString() && branding.logoUrl)
    branding.logoBytes = QByteArray::fromBase64(logo.toString().toLatin1());
  co_return branding;
}

const platform::FutureProvider<std::optional<ServerBranding>> serverBrandingProvider(
    QStringLiteral("serverBrandingProvider"), [](platform::Ref& ref) -> QCoro::Task<std::optional<ServerBranding>> {
      const QString server = ref.watch(core::serverBaseUrlProvider);
      core::AccountServices* services = ref.watch(core::accountServicesProvider);
      const platform::AliveGuard alive = ref.alive();
      // A client of its own without interceptors: the branding is public and gets no token.
      auto client = std::make_shared<platform::HttpClient>();
      ref.onDispose([client] { client->close(true); });
      BrandingFetch fetched = co_await fetchServerBranding(client, server);
      if (!alive || !services) co_return fetched.branding;
      core::SecureStore& store = services->secureStore();
      if (fetched.branding) {
        const ServerBranding branding = *fetched.branding;
        co_await storeBranding(store, server, branding);
      } else if (fetched.clientFailed) {
        if (auto kept = co_await storedBranding(store, server)) {
          qInfo().noquote() << "[shell] the kept branding stands in";
          co_return kept;
        }
      }
      co_return fetched.branding;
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
