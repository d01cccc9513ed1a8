#include "app/shell/shell_texts.h"

#include "app/core/l10n/catalogues.h"
#include "app/core/l10n/l10n_providers.h"
#include "app/core/l10n/message_format.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"
#include "app/shell/app_shell.h"

#include <utility>

#include <QtCore/QDebug>
#include <QtCore/QPointer>

namespace tarn::shell {

ShellTexts::ShellTexts(AppShell& shell)
    : QObject(&shell), shell_(shell), l10n_(std::make_unique<core::RootL10nState>()) {}

ShellTexts::~ShellTexts() = default;

QString ShellTexts::appVersion() const { return shell_.options().version; }
QString ShellTexts::flavourLabelText() const { return flavourLabel(shell_.options().flavor); }

void ShellTexts::setBranding(std::optional<ServerBranding> branding) {
  const QString before = productName();
  const bool brandingMoved = branding != branding_;
  branding_ = std::move(branding);
  build();
  if (brandingMoved) emit brandingChanged();
  if (productName() != before) {
    // Texts that name the product render again.
    ++textRevision_;
    emit changed();
  }
}

void ShellTexts::follow(platform::ProviderContainer& container) {
  l10n_ = std::make_unique<core::RootL10nState>(container.read(core::textCatalogueStore),
                                                core::serverTextsFetcher(container.read(core::i18nApiProvider)));
  inputsSubscription_ = container.listen(
      core::rootTextsInputsProvider, [this](const core::RootTextsInputs& inputs) { followInputs(inputs); },
      platform::ListenOptions{true});
  using Value = platform::AsyncValue<std::optional<ServerBranding>>;
  brandingSubscription_ = container.listen(
      serverBrandingProvider,
      [this](const Value& value) {
        // While a new address loads, the previous server's branding no longer applies.
        setBranding(value.isData() ? value.value() : std::nullopt);
      },
      platform::ListenOptions{true, [this](std::exception_ptr) { setBranding(std::nullopt); }});
}

bool ShellTexts::build() {
  const core::RootTextsInputs in = inputs_ ? *inputs_ : core::RootTextsInputs{};
  return l10n_->build(in.revision, in.serverTags,
                      branding_ ? std::optional<QString>(branding_->productName) : std::nullopt);
}

core::LocaleId ShellTexts::locale() const {
  return l10n_->resolveLocale(core::systemPreferredLocales(), inputs_ ? inputs_->profileLanguage : std::nullopt);
}

// The language shown and the server the texts come from: a change of either loads them again.
QString ShellTexts::loadKey(const core::LocaleId& locale) const {
  return locale.languageTag() + u'|' + (inputs_ ? inputs_->serverBaseUrl : QString());
}

void ShellTexts::followInputs(const core::RootTextsInputs& inputs) {
  inputs_ = std::make_shared<const core::RootTextsInputs>(inputs);
  const bool rebuilt = build();
  // Before the first load (start-up) the inputs are only kept for it.
  if (loads_ == 0) return;
  if (rebuilt || loadKey(locale()) != loaded_) platform::detach(load(), QStringLiteral("[shell] texts"));
}

QCoro::Task<void> ShellTexts::load() {
  build();
  const core::LocaleId shown = locale();
  loaded_ = loadKey(shown);
  const int load = ++loads_;
  QPointer<ShellTexts> self(this);
  const std::shared_ptr<core::CatalogueL10nDelegate> delegate = l10n_->delegate();
  QCoro::Task<std::shared_ptr<const core::Localizer>> loading =
      platform::valueOr([&] { return core::loadLocalizer(*delegate, shown); }, std::shared_ptr<const core::Localizer>{},
                        "shell", "the texts could not be loaded");
  const std::shared_ptr<const core::Localizer> loaded = co_await std::move(loading);
  // A newer load (another language or server) replaces this one.
  if (!self || !loaded || load != loads_) co_return;
  localizer_ = std::move(loaded);
  ++textRevision_;
  emit changed();
}

QString ShellTexts::text(const QString& key, int, const QVariantMap& args) const {
  if (localizer_ && core::isLocalizedKey(*localizer_, key)) return localizer_->text(key, args);
  // Keys a feature brings before the shipped catalogue has them.
  const QString tag = localizer_ ? localizer_->tag() : QStringLiteral("en");
  if (const auto own = FeatureRegistry::instance().texts().text(key, tag)) {
    QVariantMap withProduct = args;
    if (!withProduct.contains(QStringLiteral("product"))) withProduct.insert(QStringLiteral("product"), productName());
    try {
      return core::renderMessage(*own, withProduct, tag);
    } catch (const core::MessageFormatError& e) {
      qWarning().noquote() << "[shell] the feature text" << key << "does not parse:" << e.what();
      return *own;
    }
  }
  return localizer_ ? localizer_->text(key, args) : key;
}

QString ShellTexts::windowTitle() const {
  const QString flavour = flavourLabel(shell_.options().flavor);
  if (localizer_) return core::applicationTitle(*localizer_, flavour);
  return (QString::fromLatin1(core::kBuiltInProductName) + u' ' + flavour).trimmed();
}

QString ShellTexts::productName() const {
  if (const auto name = core::productNameOverride(); name && !name->isEmpty()) return *name;
  if (localizer_ && core::isLocalizedKey(*localizer_, QStringLiteral("app.shell.product")))
    return localizer_->text(QStringLiteral("app.shell.product"));
  return QString::fromLatin1(core::kBuiltInProductName);
}

}  // namespace tarn::shell
