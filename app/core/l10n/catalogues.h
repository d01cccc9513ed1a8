#pragma once
// Text catalogues: the shipped files of the asset package "tarn_l10n", the server's layers
// (administrator overrides, translation pack, or an older server's flat message list), and the
// loader that merges them into a Localizer. The first layer holding a key wins:
// overrides > pack (or flat messages) > shipped catalogue of the tag > shipped English.
// Threading: UI event loop; a load is a task and publishes its Localizer when it completes.

#include "app/core/l10n/locales.h"
#include "app/core/l10n/localizer.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {

using TextMap = QHash<QString, QString>;

// Reply of GET /api/v1/i18n/{tag}?surface=app&layers=true.
struct ServerTexts {
  TextMap messages;
  std::optional<TextMap> overrides;
  std::optional<TextMap> pack;

  // Keeps only entries whose key and value are text; a body that is not an object gives empty texts.
  static ServerTexts fromJson(const QByteArray& body);
};

// Keeps the "app." entries, under their catalogue keys.
TextMap normalizeServerLayer(const TextMap& layer);

// Where the shipped catalogues live. The default reads the application's resources
// (":/packages/tarn_l10n/assets/l10n/app_<tag>.arb") and keeps what it has read.
class L10nAssetStore {
 public:
  static constexpr const char* kPackageName = "tarn_l10n";
  virtual ~L10nAssetStore() = default;
  // The asset's bytes, or none when it does not exist or cannot be read.
  virtual std::optional<QByteArray> read(const QString& assetPath);
  // "packages/tarn_l10n/assets/l10n/app_es_MX.arb" for "es-MX".
  static QString assetPathFor(const QString& tag);

 private:
  QHash<QString, std::optional<QByteArray>> cache_;
};

// The store of l10nAssetStoreProvider; replaceable for tests.
std::shared_ptr<L10nAssetStore> l10nAssetStore();
void setL10nAssetStore(std::shared_ptr<L10nAssetStore> store);

// The shipped catalogue of a tag; empty on any problem (missing, blank, not an object).
QCoro::Task<TextMap> loadAssetTexts(std::shared_ptr<L10nAssetStore> store, QString tag);
// The same, synchronously (the asset bundle is local).
TextMap readAssetTexts(L10nAssetStore& store, const QString& tag);

using ServerTextsFetcher = std::function<QCoro::Task<std::optional<ServerTexts>>(const QString& tag)>;

class CatalogueL10nDelegate {
 public:
  explicit CatalogueL10nDelegate(std::shared_ptr<L10nAssetStore> store = l10nAssetStore(),
                                 ServerTextsFetcher fetcher = {}, int revision = 0);

  bool isSupported(const LocaleId& locale) const;
  QCoro::Task<std::shared_ptr<const Localizer>> load(LocaleId locale) const;
  void setServerTags(const QStringList& tags);

  const QStringList& serverTags() const { return serverTags_; }
  int revision() const { return revision_; }
  const std::shared_ptr<L10nAssetStore>& store() const { return store_; }
  const ServerTextsFetcher& fetcher() const { return fetcher_; }
  std::chrono::milliseconds loadTimeout() const { return loadTimeout_; }
  void setLoadTimeout(std::chrono::milliseconds timeout) { loadTimeout_ = timeout; }

 private:
  std::shared_ptr<L10nAssetStore> store_;
  ServerTextsFetcher fetcher_;
  std::chrono::milliseconds loadTimeout_{4000};
  int revision_ = 0;
  QStringList serverTags_;
};

std::optional<QString> matchServerTag(const CatalogueL10nDelegate& delegate, const LocaleId& locale);
QString catalogueTagFor(const CatalogueL10nDelegate& delegate, const LocaleId& locale);
bool isLocaleSupported(const CatalogueL10nDelegate& delegate, const LocaleId& locale);

// Merges the layers for the locale's catalogue tag and publishes the new Localizer.
QCoro::Task<std::shared_ptr<const Localizer>> loadLocalizer(const CatalogueL10nDelegate& delegate, LocaleId locale);

// The root view's part in texts, kept between its builds: the delegate for the current
// catalogue revision, its server tags, the product-name override and the locale choice.
class RootL10nState {
 public:
  explicit RootL10nState(std::shared_ptr<L10nAssetStore> store = l10nAssetStore(), ServerTextsFetcher fetcher = {});

  // One root-view build. Sets productNameOverride from the branding name (none when empty),
  // builds a new delegate when the revision changed (returns true then) and replaces its
  // server tags with the uploaded ones.
  bool build(int catalogueRevision, const QStringList& uploadedTags, const std::optional<QString>& brandingProductName);

  const std::shared_ptr<CatalogueL10nDelegate>& delegate() const { return delegate_; }
  int revision() const { return revision_; }
  std::vector<LocaleId> supportedLocales() const;
  LocaleId resolveLocale(const std::optional<std::vector<LocaleId>>& preferred,
                         const std::optional<QString>& profileLanguage) const;

 private:
  std::shared_ptr<L10nAssetStore> store_;
  ServerTextsFetcher fetcher_;
  std::shared_ptr<CatalogueL10nDelegate> delegate_;
  int revision_ = 0;
};

}  // namespace tarn::core
