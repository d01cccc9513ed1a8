#pragma once
// ShellTexts: the shell's texts (Shell.texts in QML): the catalogue for the language shown and
// the server the texts come from, reloaded when either changes; the window's title, the product
// name (the server's branding may rename it) and the brand logo. `changed` says the texts
// changed; `brandingChanged` that the server's branding did.
// Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/shell/branding.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class Localizer;
class RootL10nState;
struct LocaleId;
struct RootTextsInputs;
}  // namespace tarn::core
namespace tarn::platform {
class ProviderContainer;
}  // namespace tarn::platform

namespace tarn::shell {

class AppShell;

class ShellTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the shell")
  Q_PROPERTY(int textRevision READ textRevision NOTIFY changed)
  Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY changed)
  Q_PROPERTY(QString productName READ productName NOTIFY changed)
  Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
  Q_PROPERTY(QString flavourLabel READ flavourLabelText CONSTANT)
  // BrandLogo: the logo's image source (empty: the product mark) and its label.
  Q_PROPERTY(QString brandLogoSource READ brandLogoSource NOTIFY brandingChanged)
  Q_PROPERTY(QString brandLogoLabel READ brandLogoLabel NOTIFY brandingChanged)

 public:
  explicit ShellTexts(AppShell& shell);
  ~ShellTexts() override;

  int textRevision() const { return textRevision_; }
  QString windowTitle() const;
  QString productName() const;
  QString appVersion() const;
  QString flavourLabelText() const;
  QString brandLogoSource() const { return brandLogoView(branding_).imageSource; }
  QString brandLogoLabel() const { return brandLogoView(branding_).label.value_or(QString()); }
  // A text key looked up in the current catalogue; `revision` only makes bindings follow.
  Q_INVOKABLE QString text(const QString& key, int revision = 0, const QVariantMap& args = {}) const;

  const std::optional<ServerBranding>& branding() const { return branding_; }
  // One build of the root view: the product-name override follows the branding (titles and
  // {product} texts follow it).
  void setBranding(std::optional<ServerBranding> branding);
  // From now on the texts come with the container's server layers, languages, revision and
  // profile, and the branding with its server.
  void follow(platform::ProviderContainer& container);
  // Loads the catalogue for the current language and server (a newer load replaces this one).
  QCoro::Task<void> load();

 signals:
  void changed();
  void brandingChanged();

 private:
  // The texts follow the container's inputs (server texts, languages, revision, profile).
  void followInputs(const core::RootTextsInputs& inputs);
  bool build();
  core::LocaleId locale() const;
  QString loadKey(const core::LocaleId& locale) const;

  AppShell& shell_;
  std::optional<ServerBranding> branding_;
  std::unique_ptr<core::RootL10nState> l10n_;
  std::shared_ptr<const core::Localizer> localizer_;
  std::shared_ptr<const core::RootTextsInputs> inputs_;  // none before a container is followed
  platform::Subscription inputsSubscription_;
  platform::Subscription brandingSubscription_;
  QString loaded_;  // loadKey of the newest load
  int loads_ = 0;
  int textRevision_ = 0;
};

}  // namespace tarn::shell
