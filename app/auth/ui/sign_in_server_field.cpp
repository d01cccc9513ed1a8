#include "app/auth/ui/sign_in_server_field.h"

#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/accounts/server_address.h"

#include <QtCore/QUrl>

namespace tarn::auth {

namespace {
const QString kCheckSlot = QStringLiteral("serverCheck");
}

SignInServerField::SignInServerField(SignInScreenState& form) : QObject(&form), form_(form) {}

void SignInServerField::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  if (!writing_) {
    // Typing a scheme chooses it; typing without one keeps an earlier choice.
    if (text.contains(QLatin1String("://"))) chosenScheme_ = core::validateServerAddress(text).scheme;
    form_.setError({});
  }
  if (errorShown_) errorKey_ = serverAddressErrorKey(core::serverAddressError(text_));
  form_.setKept(QStringLiteral("server"), text_);
  emit changed();
  emit form_.formChanged();
  scheduleCheck();
}

void SignInServerField::write(const QString& text) {
  writing_ = true;
  setText(text);
  writing_ = false;
}

void SignInServerField::setFocused(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  emit focusedChanged();
}

void SignInServerField::scheduleCheck() {
  form_.cancelTimer(kCheckSlot);
  if (focused_)
    form_.armOnce(kCheckSlot, kCheckDelay, [this] { check(); });
  else
    check();
}

void SignInServerField::check() {
  form_.cancelTimer(kCheckSlot);
  if (form_.isShown()) form_.servers()->refresh();
}

void SignInServerField::pick(const QString& url) {
  const std::optional<QString> normalised = core::normalizeServerUrl(url);
  if (!normalised) return;
  // The scheme first, so that the check of the new text already uses it.
  chosenScheme_ = QUrl(*normalised).scheme().toLower();
  setText(core::serverHostPort(*normalised));
  errorShown_ = false;
  errorKey_.clear();
  emit changed();
  form_.servers()->refresh();
}

void SignInServerField::resetFromCurrent() {
  chosenScheme_.reset();
  write(core::serverHostPort(form_.currentServerUrl()));
  errorShown_ = false;
  errorKey_.clear();
  emit changed();
  form_.servers()->refresh();
}

void SignInServerField::applyManaged(const ManagedConfig& config) {
  if (!config.serverUrl) return;
  const QString shown = core::serverHostPort(*config.serverUrl);
  if ((config.serverLocked || text_.trimmed().isEmpty()) && shown != text_) {
    write(shown);
    chosenScheme_ = QUrl(*config.serverUrl).scheme().toLower();
    emit changed();
  }
}

void SignInServerField::focusLost() {
  // Leaving checks at once: a check still waiting for the pause is not needed any more.
  form_.cancelTimer(kCheckSlot);
  const core::ServerAddress address = core::validateServerAddress(text_);
  if (address.host && *address.host != text_) {
    if (address.scheme) chosenScheme_ = address.scheme;
    write(*address.host);
  }
  if (!text_.trimmed().isEmpty()) {
    errorShown_ = true;
    errorKey_ = serverAddressErrorKey(address.error);
    emit changed();
  }
  form_.servers()->refresh();
}

std::optional<QString> SignInServerField::validUrl() const {
  core::ServerFieldInputs in;
  in.fieldText = text_;
  in.chosenScheme = chosenScheme_;
  in.currentBaseUrl = form_.currentServerUrl();
  const ManagedConfig& managed = form_.managedConfig();
  if (managed.serverLocked) in.lockedServer = managed.serverUrl;
  return core::validServerUrl(in);
}

std::optional<QString> SignInServerField::submittedUrl() {
  const core::ServerAddress address = core::validateServerAddress(text_);
  errorShown_ = true;
  errorKey_ = serverAddressErrorKey(address.error);
  emit changed();
  if (address.error) return std::nullopt;
  return validUrl();
}

}  // namespace tarn::auth
