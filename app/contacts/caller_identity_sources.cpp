/*
 * Wires the sources that can name a caller into one lookup coroutine. appCallerIdentity reads its
 * providers up front through ref, keeps the results in shared read-only objects, and gives each
 * source a callback that captures only those, so no callback goes back to ref later. The callbacks
 * say how each source answers; core::lookupCallerIdentity, run once per call party, works with
 * them, the clock and the source limit.
 */
#include "app/contacts/caller_identity_sources.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/directory/directory_index.h"
#include "app/core/directory/phonebook.h"
#include "app/core/directory/photo_cache.h"
#include "app/core/history/caller_names.h"
#include "app/core/history/recents_providers.h"
#include "app/core/numbers/number_format.h"
#include "app/core/support/clock_providers.h"

#include <memory>

namespace tarn::contacts {

namespace {

// With no api client this gives back an empty lookup rather than one that would have to fail on
// each call.
core::CallerIdentitySources::BookLookup bookLookup(std::shared_ptr<core::ApiClient> api, contacts::ContactBook book) {
  if (!api) return {};
  return [api, book](QString number) -> QCoro::Task<std::optional<core::BookMatch>> {
    // A lambda's captures live in the lambda object, not in the coroutine frame. Both are copied
    // to locals before the first suspension, so the search still has them if the lambda is
    // destroyed while it waits.
    const std::shared_ptr<core::ApiClient> client = api;
    const contacts::ContactBook which = book;
    QCoro::Task<std::optional<contacts::BookContact>> finding = contacts::findByNumber(client, which, number);
    const std::optional<contacts::BookContact> found = co_await std::move(finding);
    if (!found) co_return std::nullopt;
    co_return core::BookMatch{found->shownName(), found->company.trimmed()};
  };
}

}  // namespace

core::CallerIdentityLookup appCallerIdentity(platform::Ref& ref) {
  const std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
  // One index is shared by directoryId and directoryName, so an id found by number is looked up
  // for its name in the same state of the directory.
  auto index = std::make_shared<const contacts::DirectoryIndex>(ref.watch(contacts::directoryIndexProvider));
  auto photos = std::make_shared<const contacts::ProfilePhotoStore>(ref.watch(contacts::photoFolderProvider));
  // A plain pointer that the returned lookup dereferences on every call: the timer service must
  // outlive the lookup.
  platform::TimerService* timers = ref.watch(core::timersProvider);
  // The computer's address book names a caller once the user allowed it to be read.
  auto device = std::make_shared<const recents::CallerNameIndex>(
      ref.watch(recents::deviceNameIndexProvider).valueOr(recents::CallerNameIndex{}));

  core::CallerIdentitySources sources;
  sources.personalBook = bookLookup(api, contacts::ContactBook::personal);
  sources.companyBook = bookLookup(api, contacts::ContactBook::company);
  sources.directoryId = [index](const QString& number) -> std::optional<QString> {
    const auto it = index->byNumber.constFind(contacts::normaliseAddress(number));
    if (it == index->byNumber.cend()) return std::nullopt;
    return *it;
  };
  // An id without a name gives an empty string here, where the other sources answer nullopt.
  sources.directoryName = [index](const QString& id) { return index->names.value(id); };
  // There is no co_await in this body, so it runs to its end inside the call and can use the
  // captured photos without a local copy.
  sources.avatarBytes = [photos](QString id) -> QCoro::Task<std::optional<QByteArray>> {
    if (!photos->enabled()) co_return std::nullopt;
    co_return photos->read(id, nullptr);
  };
  sources.deviceContactName = [device](const QString& number) -> std::optional<QString> {
    const QString name = recents::lookupNameByNumber(*device, number);
    if (name.isEmpty()) return std::nullopt;
    return name;
  };
  sources.formatNumber = [](const QString& number) { return recents::formatPhoneNumber(number); };
  sources.sourceLimit = ref.watch(core::callerSourceLimitProvider);
  // Copies the sources into the frame for the same reason as bookLookup: the provider may drop
  // this lambda while a lookup is still waiting.
  return [sources, timers](core::CallParty party) -> QCoro::Task<std::optional<core::CallerIdentity>> {
    const core::CallerIdentitySources own = sources;
    platform::TimerService& clock = *timers;
    QCoro::Task<core::CallerIdentity> looking = core::lookupCallerIdentity(own, std::move(party), clock);
    co_return co_await std::move(looking);
  };
}

platform::Override callerIdentityOverride() { return core::callerIdentityProvider.overrideWith(appCallerIdentity); }

}  // namespace tarn::contacts
