/*
 * Resolves who the parties of live calls are and publishes the answers as a map keyed by call id.
 * An id enters the live and asking sets in lookUp, then run awaits the directory and the identity
 * lookup and writes to the map only if the call is still live. keepOnly narrows the live set and
 * the map together. knownPartyName reads that map before it tries the directory index and the
 * call's own name.
 */
#include "app/callscreen/shown_callers.h"

#include "app/callscreen/call_screen_rules.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/directory_index.h"
#include "app/platform/async/detach.h"

namespace tarn::call::ui {

QHash<QString, ShownCaller> ShownCallers::build(platform::Ref& ref) {
  container_ = &ref.container();
  return {};
}

void ShownCallers::lookUp(const CallInfo& call) {
  live_.insert(call.id);
  // The id is marked live above even when no lookup starts here. A lookup that found nobody leaves
  // no entry and no asking mark, so a later lookUp for that call asks again.
  if (call.room || state().contains(call.id) || asking_.contains(call.id)) return;
  asking_.insert(call.id);
  platform::detach(run(call.id, core::CallParty{call.remoteNumber, call.remoteName.value_or(QString())}),
                   QStringLiteral("[call ui] caller lookup"));
}

void ShownCallers::keepOnly(const QList<CallInfo>& calls) {
  QSet<QString> ids;
  for (const CallInfo& c : calls) ids.insert(c.id);
  // asking_ is left alone: a lookup still under way for a dropped call clears its own mark in run,
  // and the live check there discards its answer.
  live_ = ids;
  QHash<QString, ShownCaller> kept;
  for (auto it = state().cbegin(); it != state().cend(); ++it)
    if (ids.contains(it.key())) kept.insert(it.key(), it.value());
  setStateIfChanged(std::move(kept));
}

QCoro::Task<void> ShownCallers::run(QString callId, core::CallParty party) {
  // Taken before the first suspension. This object may be gone after a co_await, so the guard is
  // checked before members are touched again.
  const platform::AliveGuard alive = this->alive();
  // The lookup names colleagues from the directory: a call placed before it was first read
  // waits for it (an empty one, when it cannot be read).
  if (container_) {
    QCoro::Task<QList<contacts::DirectoryEntry>> colleagues = contacts::loadColleaguesOrEmpty(*container_);
    co_await std::move(colleagues);
    if (!alive) co_return;
  }
  const core::CallerIdentityLookup lookup = container_ ? container_->read(core::callerIdentityProvider) : nullptr;
  std::optional<core::CallerIdentity> found;
  if (lookup) {
    QCoro::Task<std::optional<core::CallerIdentity>> looking = lookup(party);
    found = co_await std::move(looking);
  }
  if (!alive) co_return;
  // Cleared before the result is judged, so an empty answer does not block the id for good.
  asking_.remove(callId);
  if (!found || !live_.contains(callId)) co_return;
  // The map is copied only after the last co_await; a copy taken earlier would drop answers that
  // other lookups stored in the meantime.
  QHash<QString, ShownCaller> next = state();
  next.insert(callId, ShownCaller{*found, found->avatar ? callerPictureSource(*found->avatar) : QString()});
  setState(std::move(next));
}

const platform::NotifierProvider<ShownCallers> shownCallersProvider(QStringLiteral("shownCallersProvider"));

QString knownPartyName(platform::ProviderContainer& container, const CallInfo& call) {
  const QString found = container.read(shownCallersProvider).value(call.id).identity.title;
  if (!found.isEmpty()) return found;
  const QString number = contacts::normaliseAddress(call.remoteNumber);
  // A name sent with the call beats the directory index here, but a name of blanks only counts as
  // none. An unknown number yields an empty name and falls through to callPartyName.
  if (call.remoteName.value_or(QString()).trimmed().isEmpty() && !number.isEmpty()) {
    const contacts::DirectoryIndex index = container.read(contacts::directoryIndexProvider);
    const QString name = index.names.value(index.byNumber.value(number)).trimmed();
    if (!name.isEmpty()) return name;
  }
  return callPartyName(call);
}

}  // namespace tarn::call::ui
