/*
 * Resolves which character triggers which call operation or DTMF digit, and loads and saves the
 * bindings. Stored entries are laid over the defaults by effective, and the resulting maps answer
 * what a typed character means. For editing, callKeyDisplayMap joins both kinds into one map,
 * checkCallKey tests a new character against it, and withKey puts the character into a copy of the
 * stored bindings. ShortcutsApi then sends the complete map and returns what the server answered.
 */
#include "app/core/history/call_keys.h"

#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonValue>
#include <QtCore/QRegularExpression>

namespace tarn::recents {

namespace {
const QString kDtmfPrefix = QStringLiteral("dtmf:");
// Refused for operations and digits alike, although both patterns would accept it.
const QString kReserved = QStringLiteral("g");

// Lower case only, so input has to be lowered before it is matched.
const QRegularExpression& opPattern() {
  static const QRegularExpression p(QStringLiteral("^[a-z0-9]$"));
  return p;
}
const QRegularExpression& dtmfPattern() {
  static const QRegularExpression p(QStringLiteral("^[a-z0-9*#]$"));
  return p;
}

// The entry's own key is skipped, so giving it the character it already has is no conflict.
bool heldByOther(const KeyMap& map, const QString& key, const QString& character) {
  for (const auto& [k, v] : map)
    if (k != key && v == character) return true;
  return false;
}

// Replaces in place, so an existing entry keeps its position; a new key goes to the end.
void set(KeyMap& map, const QString& key, const QString& value) {
  for (auto& [k, v] : map)
    if (k == key) {
      v = value;
      return;
    }
  map.append({key, value});
}

// Binds stored entries of one kind onto the defaults in stored order; see the header.
KeyMap effective(KeyMap result, const KeyMap& stored, const QRegularExpression& pattern, bool dtmf) {
  for (const auto& [entry, raw] : stored) {
    QString target;
    if (dtmf) {
      if (!entry.startsWith(kDtmfPrefix)) continue;
      target = entry.mid(kDtmfPrefix.size());
      if (!kDtmfDigits.contains(target)) continue;
    } else {
      if (!kCallKeyOps.contains(entry)) continue;
      target = entry;
    }
    const QString value = raw.trimmed().toLower();
    if (!pattern.match(value).hasMatch() || value == kReserved) continue;
    // Tested against the map as built so far, so stored order matters. Mute set to "b" and then
    // answer to "m" both apply; in the reverse order answer keeps "a", because mute still holds
    // "m".
    if (heldByOther(result, target, value)) continue;
    set(result, target, value);
  }
  return result;
}
}  // namespace

KeyMap defaultCallKeys() {
  return {{"answer", "a"},   {"hangup", "x"}, {"mute", "m"}, {"hold", "h"},
          {"transfer", "t"}, {"keypad", "k"}, {"video", "v"}};
}

KeyMap defaultDtmfKeys() {
  KeyMap out;
  for (const QString& d : kDtmfDigits) out.append({d, d});
  return out;
}

KeyMap effectiveOpKeys(const KeyMap& stored) { return effective(defaultCallKeys(), stored, opPattern(), false); }
KeyMap effectiveDtmfKeys(const KeyMap& stored) { return effective(defaultDtmfKeys(), stored, dtmfPattern(), true); }

namespace {
std::optional<QString> boundTo(const KeyMap& map, const QString& typed) {
  // Empty input and longer key names match nothing. Case is ignored: "A" finds the entry bound to
  // "a".
  if (typed.size() != 1) return std::nullopt;
  const QString c = typed.toLower();
  for (const auto& [target, v] : map)
    if (v == c) return target;
  return std::nullopt;
}
}  // namespace

std::optional<QString> callKeyOperation(const EffectiveCallKeys& keys, const QString& typed) {
  return boundTo(keys.ops, typed);
}
std::optional<QString> callKeyDigit(const EffectiveCallKeys& keys, const QString& typed) {
  return boundTo(keys.dtmf, typed);
}

// Operations come first under their bare names, then digits with the prefix, as in "dtmf:5";
// checkCallKey relies on the prefix to choose its pattern.
KeyMap callKeyDisplayMap(const KeyMap& stored) {
  KeyMap out = effectiveOpKeys(stored);
  for (const auto& [digit, v] : effectiveDtmfKeys(stored)) out.append({kDtmfPrefix + digit, v});
  return out;
}

std::optional<QString> checkCallKey(const KeyMap& display, const QString& entryKey, const QString& typed) {
  const QString value = typed.trimmed().toLower();
  const QRegularExpression& pattern = entryKey.startsWith(kDtmfPrefix) ? dtmfPattern() : opPattern();
  if (!pattern.match(value).hasMatch()) return QStringLiteral("invalid");
  if (value == kReserved) return QStringLiteral("reserved");
  // With the map from callKeyDisplayMap this covers both kinds: an operation cannot take "5" while
  // a digit holds it. The effective maps check for conflicts only within one kind.
  if (heldByOther(display, entryKey, value)) return QStringLiteral("taken");
  return std::nullopt;
}

// Entries that belong to other shortcuts are kept in their order, so resetting the call keys does
// not lose them.
KeyMap withoutCallKeys(const KeyMap& stored) {
  KeyMap out;
  for (const auto& entry : stored)
    if (!kCallKeyOps.contains(entry.first) && !entry.first.startsWith(kDtmfPrefix)) out.append(entry);
  return out;
}

// Stores the character unchecked, so run checkCallKey first.
KeyMap withKey(const KeyMap& stored, const QString& entryKey, const QString& character) {
  KeyMap out = stored;
  set(out, entryKey, character);
  return out;
}

KeyMap shortcutBindingsOf(const QJsonObject& reply) {
  const QJsonValue bindings = reply.value(QStringLiteral("bindings"));
  if (!bindings.isObject()) throw core::DecodeError("ShortcutBindings: \"bindings\" is missing or not an object");
  KeyMap out;
  const QJsonObject o = bindings.toObject();
  // QJsonObject iterates in key order, so the map comes out sorted by name, and effective applies
  // the entries in that order.
  for (auto it = o.begin(); it != o.end(); ++it) {
    if (!it.value().isString()) throw core::DecodeError("ShortcutBindings: a binding is not text");
    out.append({it.key(), it.value().toString()});
  }
  return out;
}

QJsonObject shortcutBindingsJson(const KeyMap& bindings) {
  QJsonObject o;
  // If a key occurs twice, the later entry wins.
  for (const auto& [k, v] : bindings) o.insert(k, v);
  return QJsonObject{{QStringLiteral("bindings"), o}};
}

QCoro::Task<KeyMap> ShortcutsApi::getShortcuts() const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/shortcuts")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return shortcutBindingsOf(objectOf(reply));
}

// The If-Match value "*" accepts any existing version, so this write replaces the bindings even if
// they changed since they were read.
QCoro::Task<KeyMap> ShortcutsApi::putShortcuts(KeyMap bindings) const {
  platform::RequestOptions request = compose(QStringLiteral("PUT"), core::ApiPath(QStringLiteral("me/shortcuts")), {},
                                             platform::RequestBody(shortcutBindingsJson(bindings)),
                                             {{QStringLiteral("If-Match"), QStringLiteral("*")}});
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return shortcutBindingsOf(objectOf(reply));
}

}  // namespace tarn::recents
