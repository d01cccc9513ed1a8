#pragma once
// How the account screens name an account, and the line status they show for it. Every text
// is a text key looked up through the caller's lookup.

#include "app/core/accounts/saved_accounts.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

namespace tarn::core {

using TextLookup = std::function<QString(const QString& key, const QVariantMap& args)>;

// The host of the server URL when it parses as a URL with a host, else the URL text itself.
QString accountHost(const SavedAccount& account);
// The login; else "Ext. <extension>"; else the host.
QString accountLabel(const SavedAccount& account, const TextLookup& text);
// "Ext. <extension>" when both login and extension are set, then the host, joined by " · ".
QString accountSubtitle(const SavedAccount& account, const TextLookup& text);

enum class LineRegistration { registered, registering, failed, unregistered };

// What the call engine says of the phone lines.
struct PhoneLines {
  bool phoneReady = false;  // the active account's phone has finished its set-up
  LineRegistration activeLine = LineRegistration::unregistered;
  QHash<QString, LineRegistration> otherLines;  // by account id; absent: on standby
};

// The text key of the account's line status.
QString phoneLineStatusKey(const SavedAccount& account, const std::optional<QString>& activeId,
                           const PhoneLines& lines);

}  // namespace tarn::core
