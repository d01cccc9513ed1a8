// The shell's texts: the language and server they come from, their loading, the window's title.
#include "app/shell/app_shell.h"
#include "app/shell/app_shell_core.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtGui/QDesktopServices>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <algorithm>
#include <utility>
#include "app/core/l10n/l10n_providers.h"
#include "app/core/l10n/message_format.h"
#include "app/registry/feature_registry.h"

namespace tarn::shell {

void AppShell::setBranding(std::optional<ServerBranding> branding) {
  const QString before = productName();
  const bool changed = branding != branding_;
  branding_ = std::move(branding);
  buildTexts();
  if (changed) emit brandingChanged();
  if (productName() != before) {
    // Texts that name the product render again.
    ++textRevision_;
    emit textsChanged();
  }
}

bool AppShell::buildTexts() {
  const core::RootTextsInputs in = textInputs_ ? *textInputs_ : core::RootTextsInputs{};
  return l10n_->build(in.revision, in.serverTags,
                      branding_ ? std::optional<QString>(branding_->productName) : std::nullopt);
}

core::LocaleId AppShell::textsLocale() const {
  return l10n_->resolveLocale(core::systemPreferredLocales(),
                              textInputs_ ? textInputs_->profileLanguage : std::nullopt);
}

// The language shown and the server the texts come from: a change of either loads them again.
QString AppShell::textsKey(const core::LocaleId& locale) const {
  return locale.languageTag() + u'|' + (textInputs_ ? textInputs_->serverBaseUrl : QString());
}

void AppShell::followTextInputs(const core::RootTextsInputs& inputs) {
  textInputs_ = std::make_shared<const core::RootTextsInputs>(inputs);
  const bool rebuilt = buildTexts();
  // Before the first load (start-up) the inputs are only kept for it.
  if (textLoads_ == 0) return;
  if (rebuilt || textsKey(textsLocale()) != loadedTexts_)
    platform::detach(loadTexts(), QStringLiteral("[shell] texts"));
}

QCoro::Task<void> AppShell::loadTexts() {
  buildTexts();
  const core::LocaleId locale = textsLocale();
  loadedTexts_ = textsKey(locale);
  const int load = ++textLoads_;
  QPointer<AppShell> self(this);
  const std::shared_ptr<core::CatalogueL10nDelegate> delegate = l10n_->delegate();
  std::shared_ptr<const core::Localizer> loaded;
  try {
    loaded = co_await core::loadLocalizer(*delegate, locale);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[shell] the texts could not be loaded:" << e.what();
  }
  // A newer load (another language or server) replaces this one.
  if (!self || !loaded || load != textLoads_) co_return;
  localizer_ = std::move(loaded);
  ++textRevision_;
  emit textsChanged();
}

QString AppShell::text(const QString& key, int, const QVariantMap& args) const {
  if (localizer_ && core::isLocalizedKey(*localizer_, key)) return localizer_->text(key, args);
  // Keys a feature brings before the shipped catalogue has them.
  const QString tag = localizer_ ? localizer_->tag() : QStringLiteral("en");
  if (const auto own = FeatureRegistry::instance().text(key, tag)) {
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

QString AppShell::windowTitle() const {
  if (localizer_) return core::applicationTitle(*localizer_, flavourLabel(options_.flavor));
  return (QString::fromLatin1(core::kBuiltInProductName) + u' ' + flavourLabel(options_.flavor)).trimmed();
}

QString AppShell::productName() const {
  if (const auto name = core::productNameOverride(); name && !name->isEmpty()) return *name;
  if (localizer_ && core::isLocalizedKey(*localizer_, QStringLiteral("app.shell.product")))
    return localizer_->text(QStringLiteral("app.shell.product"));
  return QString::fromLatin1(core::kBuiltInProductName);
}

}  // namespace tarn::shell
