#include "app/core/l10n/catalogues.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>

#include <QCoro/QCoroSignal>

namespace tarn::core {
namespace {

TextMap textEntries(const QJsonObject& o) {
  TextMap out;
  for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
    if (it.value().isString()) out.insert(it.key(), it.value().toString());
  }
  return out;
}

std::optional<TextMap> optionalLayer(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isObject()) return std::nullopt;
  return textEntries(v.toObject());
}

std::shared_ptr<L10nAssetStore>& storeSlot() {
  static std::shared_ptr<L10nAssetStore> store = std::make_shared<L10nAssetStore>();
  return store;
}

// Carries a fetch that may outlive the load waiting for it.
class FetchState : public QObject {
  Q_OBJECT
 public:
  std::optional<ServerTexts> result;
  bool finished = false;
 signals:
  void done();
};

QCoro::Task<void> runFetch(ServerTextsFetcher fetcher, QString tag, std::shared_ptr<FetchState> state) {
  QCoro::Task<platform::Outcome<std::optional<ServerTexts>>> fetching =
      platform::outcomeOf([&fetcher, &tag] { return fetcher(tag); });
  platform::Outcome<std::optional<ServerTexts>> fetched = co_await std::move(fetching);
  if (fetched) {
    state->result = std::move(fetched).value();
  } else {
    qInfo().noquote() << "[l10n] the server texts for" << tag
                      << "failed, the shipped texts serve:" << platform::describeError(fetched.failure());
    state->result.reset();
  }
  state->finished = true;
  emit state->done();
}

}  // namespace

ServerTexts ServerTexts::fromJson(const QByteArray& body) {
  ServerTexts out;
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isObject()) return out;
  const QJsonObject o = doc.object();
  out.messages = optionalLayer(o, "messages").value_or(TextMap{});
  out.overrides = optionalLayer(o, "overrides");
  out.pack = optionalLayer(o, "pack");
  return out;
}

TextMap normalizeServerLayer(const TextMap& layer) {
  TextMap out;
  for (auto it = layer.constBegin(); it != layer.constEnd(); ++it) {
    if (it.key().startsWith(QLatin1String("app."))) out.insert(normalizeTextKey(it.key()), it.value());
  }
  return out;
}

std::optional<QByteArray> L10nAssetStore::read(const QString& assetPath) {
  if (auto it = cache_.constFind(assetPath); it != cache_.constEnd()) return *it;
  std::optional<QByteArray> bytes;
  QFile file(QStringLiteral(":/") + assetPath);
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  cache_.insert(assetPath, bytes);
  return bytes;
}

QString L10nAssetStore::assetPathFor(const QString& tag) {
  QString file = tag;
  file.replace(u'-', u'_');
  return QStringLiteral("packages/%1/assets/l10n/app_%2.arb").arg(QLatin1String(kPackageName), file);
}

std::shared_ptr<L10nAssetStore> l10nAssetStore() { return storeSlot(); }
void setL10nAssetStore(std::shared_ptr<L10nAssetStore> store) { storeSlot() = std::move(store); }

TextMap readAssetTexts(L10nAssetStore& store, const QString& tag) {
  std::optional<QByteArray> bytes;
  try {
    bytes = store.read(L10nAssetStore::assetPathFor(tag));
  } catch (...) {
    platform::noteHandledFailure("core.l10n", "the asset texts were not read");
    return {};
  }
  if (!bytes || bytes->trimmed().isEmpty()) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
  if (!doc.isObject()) return {};
  TextMap out;
  const QJsonObject o = doc.object();
  for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
    if (it.key().startsWith(u'@') || !it.value().isString()) continue;
    out.insert(it.key(), it.value().toString());
  }
  return out;
}

QCoro::Task<TextMap> loadAssetTexts(std::shared_ptr<L10nAssetStore> store, QString tag) {
  if (!store) co_return TextMap{};
  co_return readAssetTexts(*store, tag);
}

CatalogueL10nDelegate::CatalogueL10nDelegate(std::shared_ptr<L10nAssetStore> store, ServerTextsFetcher fetcher,
                                             int revision)
    : store_(std::move(store)), fetcher_(std::move(fetcher)), revision_(revision) {}

bool CatalogueL10nDelegate::isSupported(const LocaleId& locale) const { return isLocaleSupported(*this, locale); }

QCoro::Task<std::shared_ptr<const Localizer>> CatalogueL10nDelegate::load(LocaleId locale) const {
  return loadLocalizer(*this, std::move(locale));
}

void CatalogueL10nDelegate::setServerTags(const QStringList& tags) {
  serverTags_.clear();
  for (const QString& t : tags) {
    if (!serverTags_.contains(t)) serverTags_.append(t);
  }
}

std::optional<QString> matchServerTag(const CatalogueL10nDelegate& delegate, const LocaleId& locale) {
  return matchServerTag(delegate.serverTags(), locale);
}
QString catalogueTagFor(const CatalogueL10nDelegate& delegate, const LocaleId& locale) {
  return catalogueTagFor(delegate.serverTags(), locale);
}
bool isLocaleSupported(const CatalogueL10nDelegate& delegate, const LocaleId& locale) {
  return isLocaleSupported(delegate.serverTags(), locale);
}

QCoro::Task<std::shared_ptr<const Localizer>> loadLocalizer(const CatalogueL10nDelegate& delegate, LocaleId locale) {
  // Copy what the load needs: the delegate may be replaced while the server is slow.
  const QString tag = catalogueTagFor(delegate, locale);
  const std::shared_ptr<L10nAssetStore> store = delegate.store();
  const ServerTextsFetcher fetcher = delegate.fetcher();
  const std::chrono::milliseconds limit = delegate.loadTimeout();

  // The budget is spent on the real timer the wait below runs on, so it is measured on one too.
  QElapsedTimer clock;
  clock.start();
  std::shared_ptr<FetchState> fetch;
  if (fetcher) {
    fetch = std::make_shared<FetchState>();
    runFetch(fetcher, tag, fetch);
  }
  const TextMap shipped = co_await loadAssetTexts(store, tag);
  TextMap english;
  if (tag != u"en") english = co_await loadAssetTexts(store, QStringLiteral("en"));

  std::optional<ServerTexts> server;
  if (fetch) {
    if (!fetch->finished) {
      const auto left = std::max<std::chrono::milliseconds>(limit - std::chrono::milliseconds(clock.elapsed()),
                                                            std::chrono::milliseconds(0));
      co_await qCoro(fetch.get(), &FetchState::done, left);
    }
    if (fetch->finished)
      server = std::move(fetch->result);
    else
      qInfo().noquote() << "[l10n] the server texts for" << tag << "took too long, the shipped texts serve";
  }

  // Lowest priority first; each later layer overwrites.
  TextMap merged = english;
  for (auto it = shipped.constBegin(); it != shipped.constEnd(); ++it) merged.insert(it.key(), it.value());
  auto apply = [&merged](const TextMap& layer) {
    const TextMap normalized = normalizeServerLayer(layer);
    for (auto it = normalized.constBegin(); it != normalized.constEnd(); ++it) merged.insert(it.key(), it.value());
  };
  if (server) {
    if (server->overrides) {
      if (server->pack) apply(*server->pack);
      apply(*server->overrides);
    } else {
      apply(server->messages);
    }
  }

  auto localizer = std::make_shared<Localizer>();
  setCurrentLocale(*localizer, tag, std::move(merged));
  co_return std::shared_ptr<const Localizer>(std::move(localizer));
}

RootL10nState::RootL10nState(std::shared_ptr<L10nAssetStore> store, ServerTextsFetcher fetcher)
    : store_(std::move(store)), fetcher_(std::move(fetcher)) {}

bool RootL10nState::build(int catalogueRevision, const QStringList& uploadedTags,
                          const std::optional<QString>& brandingProductName) {
  setProductNameOverride(brandingProductName && !brandingProductName->isEmpty() ? brandingProductName : std::nullopt);
  bool rebuilt = false;
  if (!delegate_) {
    delegate_ = std::make_shared<CatalogueL10nDelegate>(store_, fetcher_, 0);
    revision_ = 0;
    rebuilt = true;
  }
  if (catalogueRevision != revision_) {
    revision_ = catalogueRevision;
    delegate_ = std::make_shared<CatalogueL10nDelegate>(store_, fetcher_, catalogueRevision);
    rebuilt = true;
  }
  delegate_->setServerTags(uploadedTags);
  return rebuilt;
}

std::vector<LocaleId> RootL10nState::supportedLocales() const {
  return tarn::core::supportedLocales(delegate_ ? delegate_->serverTags() : QStringList{});
}

LocaleId RootL10nState::resolveLocale(const std::optional<std::vector<LocaleId>>& preferred,
                                      const std::optional<QString>& profileLanguage) const {
  return resolveAppLocale(preferred, supportedLocales(), profileLanguage);
}

}  // namespace tarn::core

#include "catalogues.moc"
