#pragma once
// The texts' inputs as providers of the state container (the root view follows them):
//   i18nApiProvider            the plain client of the i18n requests and the current server address
//   serverLocalesProvider      the server's uploaded languages; fetched again for a new address
//   catalogueRefreshProvider   the catalogue revision: 0 after every sign-in change, then one more
//                              per refresh(): each "config.changed" about locale_pack,
//                              locale_override or company_region, and each reconnection of the
//                              account's events socket (not its first connection)
//   regionalFormatsProvider    the profile's regional formats; sets regionCode, currencyCode and
//                              numberFormatStyle (cleared without a user session)
//   rootTextsInputsProvider    all of the above in one value for the root view
//   textCatalogueStore         the shipped catalogues (asset package "tarn_l10n"), one store for
//                              the container's life: the root view's texts and those made
//                              outside the view tree (tray, notifications, host surfaces) read it
// Failures read as nothing known (with a log line): the built-in texts keep working.

#include "app/core/l10n/catalogues.h"
#include "app/core/l10n/i18n_api.h"
#include "app/core/l10n/locales.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tarn::core {

extern const platform::Provider<I18nApi> i18nApiProvider;
extern const platform::Provider<std::shared_ptr<L10nAssetStore>> textCatalogueStore;
extern const platform::FutureProvider<std::vector<ServerLocale>> serverLocalesProvider;

class CatalogueRefreshCounter final : public platform::Notifier<int> {
 public:
  int build(platform::Ref& ref) override;
  // The server's texts or regional settings changed: load them again.
  void refresh() { setState(state() + 1); }
};
extern const platform::NotifierProvider<CatalogueRefreshCounter> catalogueRefreshProvider;

extern const platform::FutureProvider<std::optional<RegionalFormats>> regionalFormatsProvider;

// What one build of the root view's texts depends on.
struct RootTextsInputs {
  int revision = 0;
  QStringList serverTags;                  // empty while loading or after a failure
  std::optional<QString> profileLanguage;  // the regional formats' language, once loaded
  QString serverBaseUrl;                   // the server the texts come from
  bool operator==(const RootTextsInputs&) const = default;
};
extern const platform::Provider<RootTextsInputs> rootTextsInputsProvider;

}  // namespace tarn::core
