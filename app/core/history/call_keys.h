#pragma once
// Call keys: one-character shortcuts for the call operations and the twelve DTMF keys while the
// call screen shows a call. The user's bindings live in the server's shortcut map
// (GET / PUT /api/v1/me/shortcuts), which may hold entries of other kinds; every write here
// keeps those as they are. Stored values that are not valid, are the reserved "g", or clash with
// another binding of their kind are ignored, so the effective maps are always complete.

#include "app/core/http/api_client.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace tarn::recents {

// Insertion-ordered text map (entry key -> character), as the stored map and the display map.
using KeyMap = QList<std::pair<QString, QString>>;

inline const QStringList kCallKeyOps{"answer", "hangup", "mute", "hold", "transfer", "keypad", "video"};
inline const QStringList kDtmfDigits{"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};

KeyMap defaultCallKeys();
KeyMap defaultDtmfKeys();
KeyMap effectiveOpKeys(const KeyMap& stored);
KeyMap effectiveDtmfKeys(const KeyMap& stored);
// The operations under their names, then the digits under "dtmf:" + digit.
KeyMap callKeyDisplayMap(const KeyMap& stored);
// None when accepted, else "invalid", "reserved" or "taken".
std::optional<QString> checkCallKey(const KeyMap& display, const QString& entryKey, const QString& typed);
// The stored map without any call-key entry (the others stay).
KeyMap withoutCallKeys(const KeyMap& stored);
KeyMap withKey(const KeyMap& stored, const QString& entryKey, const QString& character);

// Both effective maps, as the call screen reads them (the defaults until the user's are read).
struct EffectiveCallKeys {
  KeyMap ops = defaultCallKeys();
  KeyMap dtmf = defaultDtmfKeys();
  bool operator==(const EffectiveCallKeys&) const = default;
};
// The operation a typed character is bound to, and the DTMF digit; the character is taken
// lower-cased and must be one character long. Which of the two acts is the call state's choice.
std::optional<QString> callKeyOperation(const EffectiveCallKeys& keys, const QString& typed);
std::optional<QString> callKeyDigit(const EffectiveCallKeys& keys, const QString& typed);

// {"bindings": {...}}: a reply without "bindings", or with a value there that is not an object
// or holds a non-text value, throws DecodeError.
KeyMap shortcutBindingsOf(const QJsonObject& reply);
QJsonObject shortcutBindingsJson(const KeyMap& bindings);

class ShortcutsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<KeyMap> getShortcuts() const;
  // PUT with If-Match "*".
  QCoro::Task<KeyMap> putShortcuts(KeyMap bindings) const;
};

}  // namespace tarn::recents
