/*
 * Shows and changes the call keys on top of one stored map. The watch from start() fills stored_,
 * and the row getters and the key check work on the display map derived from it, while saving and
 * resetting start from stored_ itself. A save runs detached from the screen; on success it
 * invalidates the providers, and the new map arrives through the watch.
 */
#include "app/recents/call_keys_state.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

namespace tarn::recents {

namespace {

// Gives "" for an entry without a key, which the rows show as an empty character.
QString characterOf(const KeyMap& map, const QString& entry) {
  for (const auto& [k, v] : map)
    if (k == entry) return v;
  return {};
}

// The arguments live in the coroutine's frame, so the save goes on when the screen closes; the
// screen is checked again before the notice.
QCoro::Task<void> saveKeys(std::shared_ptr<core::ApiClient> api, KeyMap next, platform::ProviderContainer* c,
                           QPointer<CallKeysState> screen) {
  QCoro::Task<bool> putting =
      platform::stepOrNote([&] { return api->group<ShortcutsApi>().putShortcuts(std::move(next)); }, "recents",
                           "the call keys were not saved");
  const bool saved = co_await std::move(putting);
  if (saved) {
    // An open call screen picks up the new keys with the effective maps.
    c->invalidate(storedCallKeysProvider);
    c->invalidate(callKeyOpKeysProvider);
    c->invalidate(callKeyDtmfKeysProvider);
  }
  if (screen)
    emit screen->notice(saved ? QStringLiteral("app.callkeys.saved") : QStringLiteral("app.callkeys.save_failed"));
}

}  // namespace

void CallKeysState::start() {
  if (started_) return;
  started_ = true;
  watch(storedCallKeysProvider, [this](const platform::AsyncValue<KeyMap>& v) {
    // A reload that still has a value counts neither as loading nor as failed, so the rows stay
    // visible.
    loading_ = v.isLoading() && !v.hasValue();
    failed_ = v.hasError() && !v.hasValue();
    // Without a value the last known map is kept.
    if (v.hasValue()) stored_ = v.value();
    emit changed();
  });
}

void CallKeysState::retry() { container().invalidate(storedCallKeysProvider); }

QVariantList CallKeysState::operations() const {
  const KeyMap display = callKeyDisplayMap(stored_);
  QVariantList out;
  for (const QString& op : kCallKeyOps)
    out.append(QVariantMap{{QStringLiteral("entry"), op},
                           {QStringLiteral("titleKey"), QStringLiteral("app.callkeys.op_") + op},
                           {QStringLiteral("digit"), QString()},
                           {QStringLiteral("character"), characterOf(display, op)}});
  return out;
}

QVariantList CallKeysState::digits() const {
  const KeyMap display = callKeyDisplayMap(stored_);
  QVariantList out;
  for (const QString& d : kDtmfDigits) {
    // The prefix keeps digits apart from operations in the same map: digit 5 is the entry
    // "dtmf:5".
    const QString entry = QStringLiteral("dtmf:") + d;
    out.append(QVariantMap{{QStringLiteral("entry"), entry},
                           {QStringLiteral("titleKey"), QStringLiteral("app.callkeys.digit")},
                           {QStringLiteral("digit"), d},
                           {QStringLiteral("character"), characterOf(display, entry)}});
  }
  return out;
}

QString CallKeysState::problemOf(const QString& entry, const QString& typed) const {
  // Checks against the display map, so the typed character is compared with what the rows show,
  // defaults included.
  const std::optional<QString> problem = checkCallKey(callKeyDisplayMap(stored_), entry, typed);
  return problem ? QStringLiteral("app.callkeys.problem_") + *problem : QString();
}

void CallKeysState::setKey(const QString& entry, const QString& typed) {
  // Checked again here because QML can call this directly; a refused character is dropped without
  // a notice. An accepted " K " is stored as "k".
  if (!problemOf(entry, typed).isEmpty()) return;
  // A copy of the stored map, not of the display map: defaults are not written out.
  save(withKey(stored_, entry, typed.trimmed().toLower()));
}

void CallKeysState::reset() { save(withoutCallKeys(stored_)); }

// Leaves stored_ as it is: after a failed save the rows still show the old keys.
void CallKeysState::save(KeyMap next) {
  platform::ProviderContainer* c = &container();
  platform::detach(saveKeys(c->read(core::apiClientProvider), std::move(next), c, this),
                   QStringLiteral("[recents] call keys"));
}

}  // namespace tarn::recents
