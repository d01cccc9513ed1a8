#include "app/core/accounts/ui/account_labels.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace tarn::core {

namespace {
QString extText(const SavedAccount& a, const TextLookup& text) {
  return text(QStringLiteral("app.accounts.ext"), {{QStringLiteral("ext"), a.extension}});
}

QString registrationKey(LineRegistration r) {
  switch (r) {
    case LineRegistration::registered:
      return QStringLiteral("app.phone.status.registered");
    case LineRegistration::registering:
      return QStringLiteral("app.phone.status.registering");
    case LineRegistration::failed:
    case LineRegistration::unregistered:
      break;
  }
  return QStringLiteral("app.phone.status.unregistered");
}
}  // namespace

QString accountHost(const SavedAccount& account) {
  const QUrl url(account.serverUrl, QUrl::StrictMode);
  if (url.isValid() && !url.host().isEmpty()) return url.host();
  return account.serverUrl;
}

QString accountLabel(const SavedAccount& account, const TextLookup& text) {
  if (!account.login.isEmpty()) return account.login;
  if (!account.extension.isEmpty()) return extText(account, text);
  return accountHost(account);
}

QString accountSubtitle(const SavedAccount& account, const TextLookup& text) {
  QStringList parts;
  if (!account.login.isEmpty() && !account.extension.isEmpty()) parts << extText(account, text);
  parts << accountHost(account);
  return parts.join(QStringLiteral(" · "));
}

QString phoneLineStatusKey(const SavedAccount& account, const std::optional<QString>& activeId,
                           const PhoneLines& lines) {
  if (activeId && *activeId == account.id) {
    if (!lines.phoneReady) return QStringLiteral("app.phone.status.provisioning");
    return registrationKey(lines.activeLine);
  }
  if (auto it = lines.otherLines.constFind(account.id); it != lines.otherLines.constEnd()) return registrationKey(*it);
  return QStringLiteral("app.accounts.standby");
}

}  // namespace tarn::core
