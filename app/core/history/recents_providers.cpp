/*
 * Wires the state behind the calls screens: the device call log, hidden calls, dial codes, unread
 * count, call keys and caller names. Providers that watch the API client, the sign-in state or the
 * account epoch are built again when these change, which keeps one account's data from showing
 * under the next. Optional data falls back to a default when its request fails, while plain lists
 * let the error through to the watcher. Names and keys are loaded by separate futures and then
 * combined by synchronous providers, which use whatever has arrived so far.
 */
#include "app/core/history/recents_providers.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/accounts/saved_accounts.h"
#include "app/core/accounts/user_session_end.h"
#include "app/core/directory/app_repository.h"
#include "app/core/directory/device_contacts.h"
#include "app/core/directory/phonebook.h"
#include "app/core/history/company_names.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace tarn::recents {

namespace {
// Keeps the order of the account list.
QStringList accountIds(const core::AccountList& list) {
  QStringList ids;
  for (const core::SavedAccount& a : list.accounts) ids.append(a.id);
  return ids;
}
}  // namespace

const platform::Provider<TextStore> recentsTextStoreProvider(
    QStringLiteral("recentsTextStoreProvider"), [](platform::Ref& ref) {
      // Both closures hold a bare pointer and own nothing: the secure store belongs to the account
      // services and has to outlive every copy of this TextStore.
      core::SecureStore* store = &ref.watch(core::accountServicesProvider)->secureStore();
      return TextStore{[store](QString key) { return store->read(std::move(key)); },
                       [store](QString key, std::optional<QString> value) {
                         return store->write(std::move(key), std::move(value));
                       }};
    });

const platform::Provider<std::shared_ptr<LocalCallLog>> localCallLogProvider(
    QStringLiteral("localCallLogProvider"), [](platform::Ref& ref) {
      auto log = std::make_shared<LocalCallLog>(ref.read(recentsTextStoreProvider));
      // The listeners below hold the log weakly, so they do not keep it alive, and a notification
      // that comes after it is gone does nothing.
      std::weak_ptr<LocalCallLog> weak = log;
      // On the first notification there may be no previous list. That is passed as nullopt and not
      // as an empty list, so the log can tell "not known before" from "there were no accounts".
      ref.listen(core::accountListProvider, [weak](const core::AccountList* previous, const core::AccountList& next) {
        if (auto l = weak.lock())
          l->accountsChanged(previous ? std::optional<QStringList>(accountIds(*previous)) : std::nullopt,
                             accountIds(next));
      });
      // Missed calls count as seen each time the calls come into view.
      ref.listen(recentsRefreshCounterProvider, [weak](int) {
        if (auto l = weak.lock()) l->markMissedSeen();
      });
      // Loading runs in the background, after both listeners are in place. The log is returned at
      // once, so a reader can meet it before the stored calls are in it.
      platform::detach(log->loadStored(), QStringLiteral("[recents] device call log"));
      return log;
    });

const platform::Provider<std::shared_ptr<HiddenCalls>> hiddenCallsProvider(
    QStringLiteral("hiddenCallsProvider"), [](platform::Ref& ref) {
      // A change of account builds a new HiddenCalls under that account's own storage key, so
      // calls hidden in one account do not affect another.
      ref.watch(core::accountEpochProvider);
      const core::AccountStore account = ref.watch(core::accountStoreProvider);
      auto hidden = std::make_shared<HiddenCalls>(ref.read(recentsTextStoreProvider),
                                                  account.key(QStringLiteral("hidden_calls")));
      // Not awaited, so the object is handed out before the stored entries have been read.
      platform::detach(hidden->load(), QStringLiteral("[recents] hidden calls"));
      return hidden;
    });

// A replaced API client gives a new repository. Requests already running keep their share of the
// old client and finish on it.
const platform::Provider<std::shared_ptr<CallHistoryRepository>> callHistoryRepositoryProvider(
    QStringLiteral("callHistoryRepositoryProvider"),
    [](platform::Ref& ref) { return std::make_shared<CallHistoryRepository>(ref.watch(core::apiClientProvider)); });

const platform::StateProvider<types::CallsSegment> shownCallsSegmentProvider(
    QStringLiteral("shownCallsSegmentProvider"), [](platform::Ref& ref) {
      // Watched only for its effect: a new account starts on the full list and not on the segment
      // last chosen.
      ref.watch(core::accountEpochProvider);
      return types::CallsSegment::all;
    });

// Only the change of this number matters, not its value. The device call log listens to it and
// marks missed calls as seen on each step.
const platform::StateProvider<int> recentsRefreshCounterProvider(QStringLiteral("recentsRefreshCounterProvider"),
                                                                 [](platform::Ref&) { return 0; });

const platform::StateProvider<int> voicemailMovesProvider(QStringLiteral("voicemailMovesProvider"),
                                                          [](platform::Ref&) { return 0; });

// Raises the counter by one, because a fresh value is what makes watchers notice the move; setting
// a fixed value would stop working after the first time.
void noteVoicemailMoved(platform::ProviderContainer& container) {
  auto& moves = container.readNotifier(voicemailMovesProvider);
  moves.setState(moves.state() + 1);
}

const platform::FutureProvider<std::optional<DialCodes>> dialCodesProvider(
    QStringLiteral("dialCodesProvider"), [](platform::Ref& ref) -> QCoro::Task<std::optional<DialCodes>> {
      // The lambda below captures this local by reference. That holds because the fetch is awaited
      // in this same coroutine, whose frame keeps the pointer until the answer is there; handing
      // the task out unawaited would leave the reference dangling.
      const std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      // No network, an older server, a reply that does not decode: no codes.
      QCoro::Task<std::optional<DialCodes>> fetching = platform::valueOr(
          [&api]() -> QCoro::Task<std::optional<DialCodes>> {
            QCoro::Task<DialCodes> asking = api->group<DialCodesApi>().fetchDialCodes();
            co_return co_await std::move(asking);
          },
          std::optional<DialCodes>(), "core.history", "no dial codes");
      co_return co_await std::move(fetching);
    });

namespace {
// Shared by the three code providers below. They watch one dialCodesProvider, so one fetch serves
// them all. Without codes the fallback is used and derive is not called. ref is used only before
// the first suspension; keep it so when adding steps.
QCoro::Task<QString> codeOf(platform::Ref& ref, QString (*derive)(const DialCodes&), const char* fallback) {
  QCoro::Task<std::optional<DialCodes>> reading = ref.watchFuture(dialCodesProvider);
  const std::optional<DialCodes> codes = co_await std::move(reading);
  co_return codes ? derive(*codes) : QString::fromLatin1(fallback);
}
}  // namespace

const platform::FutureProvider<QString> callPullCodeProvider(QStringLiteral("callPullCodeProvider"),
                                                             [](platform::Ref& ref) {
                                                               return codeOf(ref, &pullCode, kDefaultPullCode);
                                                             });
const platform::FutureProvider<QString> voicemailLeaveCodeProvider(QStringLiteral("voicemailLeaveCodeProvider"),
                                                                   [](platform::Ref& ref) {
                                                                     return codeOf(ref, &voicemailLeaveCode,
                                                                                   kDefaultVoicemailLeaveCode);
                                                                   });
const platform::FutureProvider<QString> testCallCodeProvider(QStringLiteral("testCallCodeProvider"),
                                                             [](platform::Ref& ref) {
                                                               return codeOf(ref, &testCallCode, kDefaultTestCallCode);
                                                             });

const platform::FutureProvider<QList<DialColleague>> dialerColleaguesProvider(
    QStringLiteral("dialerColleaguesProvider"), [](platform::Ref& ref) -> QCoro::Task<QList<DialColleague>> {
      // Held in a local for the whole fetch, because the lambda refers to it by reference.
      const std::shared_ptr<contacts::AppRepository> repo = ref.watch(contacts::appRepositoryProvider);
      // Signed out, device only, or the directory failed: no suggestions.
      QCoro::Task<QList<contacts::DirectoryEntry>> fetching =
          platform::valueOr([&repo] { return repo->fetchDirectory(); }, QList<contacts::DirectoryEntry>(),
                            "core.history", "no colleague suggestions");
      const QList<contacts::DirectoryEntry> entries = co_await std::move(fetching);
      QList<DialColleague> out;
      // Entries without a name are left out, since the suggestions are sorted and found by name.
      for (const contacts::DirectoryEntry& e : entries)
        if (!e.name.isEmpty()) out.append({e.name, e.extension});
      // The comparison ignores case, so "anna" and "Anna" count as equal, and the stable sort
      // leaves them in the order the directory gave.
      std::stable_sort(out.begin(), out.end(), [](const DialColleague& a, const DialColleague& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
      });
      co_return out;
    });

// The keys as the server holds them, with no defaults filled in. A failed request stays an error
// here, unlike in loadCallKeys, so a watcher can tell "could not read" from "nothing stored".
const platform::FutureProvider<KeyMap> storedCallKeysProvider(QStringLiteral("storedCallKeysProvider"),
                                                              [](platform::Ref& ref) -> QCoro::Task<KeyMap> {
                                                                const std::shared_ptr<core::ApiClient> api =
                                                                    ref.watch(core::apiClientProvider);
                                                                QCoro::Task<KeyMap> fetching =
                                                                    api->group<ShortcutsApi>().getShortcuts();
                                                                co_return co_await std::move(fetching);
                                                              });

const platform::FutureProvider<QList<CallBlock>> callBlocksProvider(
    QStringLiteral("callBlocksProvider"),
    [](platform::Ref& ref) -> QCoro::Task<QList<CallBlock>> {
      // Nothing catches a failure here: an empty list means no blocks, and an error means the
      // blocks are not known.
      const std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      QCoro::Task<QList<CallBlock>> listing = api->group<CallBlocksApi>().list();
      co_return co_await std::move(listing);
    },
    platform::Retention::autoDispose);

const platform::StateProvider<std::optional<int>> agentMessagesUnreadProvider(
    QStringLiteral("agentMessagesUnreadProvider"), [](platform::Ref& ref) -> std::optional<int> {
      // Another account's count never shows: a new account starts without one.
      ref.watch(core::accountEpochProvider);
      // The session callback can run long after this builder has returned, so it captures the
      // container and not ref.
      platform::ProviderContainer* c = &ref.container();
      try {
        // Each start of a user session triggers one refresh. If this throws for want of a sign-in
        // state, the provider still works, and refreshAgentMessagesUnread can be called directly.
        auth::onUserSessionStart(ref, [c] {
          platform::detach(refreshAgentMessagesUnread(*c), QStringLiteral("[recents] unread agent messages"));
        });
      } catch (const std::exception&) {
        platform::noteHandledFailure("core.history", "no sign-in state: nothing reads the count on its own");
      }
      // nullopt means not read yet, which is different from a count of 0.
      return std::nullopt;
    });

// Asks for the unread count, stores it, then passes it to the host's badge. A failure at either
// request is noted and not thrown to the caller.
QCoro::Task<void> refreshAgentMessagesUnread(platform::ProviderContainer& container) {
  platform::ProviderContainer* c = &container;
  // Remembered before the request goes out. If it is 3 here and 4 when the answer arrives, the
  // account has changed and the answer is thrown away.
  const int epoch = c->read(core::accountEpochProvider);
  // The container may be gone when the answer comes (the run or a test ended).
  const platform::AliveGuard alive = c->readNotifier(agentMessagesUnreadProvider).alive();
  QCoro::Task<platform::Outcome<int>> reading = platform::outcomeOf([c] {
    const std::shared_ptr<core::ApiClient> api = c->read(core::apiClientProvider);
    return api->group<AiApi>().unreadCount();
  });
  const platform::Outcome<int> read = co_await std::move(reading);
  // The old count stays, because resetting it would make a short network failure look like "no
  // messages".
  if (!read) {
    platform::noteHandledFailure("core.history", "the unread count stays as it was", read.failure());
    co_return;
  }
  // The container must not be touched between the await and the next check. That check tests alive
  // first, and its short circuit keeps c from being read once the container is gone.
  const std::optional<int> count = read.value();
  // An answer for an account that is no longer the active one is dropped.
  if (!alive || c->read(core::accountEpochProvider) != epoch) co_return;
  // Stored before the badge is tried, so the count shows even where the host has no badge.
  c->readNotifier(agentMessagesUnreadProvider).setState(count);
  QCoro::Task<bool> badging = platform::stepOrNote(
      [&count]() -> QCoro::Task<void> {
        // count was made from a plain int above, so it always holds a value here.
        const QVariantMap args{{QStringLiteral("count"), *count}};
        const platform::MethodChannel notifications(QStringLiteral("velk/notifications"));
        QCoro::Task<QVariant> badge = notifications.invoke(QStringLiteral("setBadge"), args);
        co_await std::move(badge);
      },
      "core.history", "no badge on this host; the count is kept all the same");
  co_await std::move(badging);
}

const platform::FutureProvider<QList<AgentMessage>> agentMessagesProvider(
    QStringLiteral("agentMessagesProvider"),
    [](platform::Ref& ref) -> QCoro::Task<QList<AgentMessage>> {
      // As with the blocks, a failed request reaches the watcher as an error and not as an empty
      // list.
      const std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      QCoro::Task<QList<AgentMessage>> listing = api->group<AiApi>().listMine();
      co_return co_await std::move(listing);
    },
    platform::Retention::autoDispose);

namespace {
// Both values are watched before the early return, so a signed-out result still depends on the
// sign-in state and is computed again after sign-in. Signed out, the map is empty and no request
// is made. A failed read gives the same empty map.
QCoro::Task<KeyMap> loadCallKeys(platform::Ref& ref) {
  const bool user = auth::hasUserSession(ref.watch(auth::authStateProvider));
  const std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
  if (!user) co_return KeyMap{};
  QCoro::Task<KeyMap> fetching =
      platform::valueOr([&api] { return api->group<ShortcutsApi>().getShortcuts(); }, KeyMap{}, "core.history",
                        "the call keys were not read; the defaults apply");
  co_return co_await std::move(fetching);
}
}  // namespace

const platform::FutureProvider<KeyMap> callKeyOpKeysProvider(QStringLiteral("callKeyOpKeysProvider"),
                                                             [](platform::Ref& ref) -> QCoro::Task<KeyMap> {
                                                               // Each of the two key providers runs its own load,
                                                               // so neither has to wait for the other or shares its
                                                               // failure.
                                                               QCoro::Task<KeyMap> loading = loadCallKeys(ref);
                                                               const KeyMap stored = co_await std::move(loading);
                                                               co_return effectiveOpKeys(stored);
                                                             });
const platform::FutureProvider<KeyMap> callKeyDtmfKeysProvider(QStringLiteral("callKeyDtmfKeysProvider"),
                                                               [](platform::Ref& ref) -> QCoro::Task<KeyMap> {
                                                                 QCoro::Task<KeyMap> loading = loadCallKeys(ref);
                                                                 const KeyMap stored = co_await std::move(loading);
                                                                 co_return effectiveDtmfKeys(stored);
                                                               });
const platform::Provider<EffectiveCallKeys> effectiveCallKeysProvider(
    QStringLiteral("effectiveCallKeysProvider"), [](platform::Ref& ref) {
      // Starts from the defaults of EffectiveCallKeys. Each half is replaced only when its future
      // has a value, so key handling works while the stored keys are still loading.
      EffectiveCallKeys keys;
      keys.ops = ref.watch(callKeyOpKeysProvider).valueOr(std::move(keys.ops));
      keys.dtmf = ref.watch(callKeyDtmfKeysProvider).valueOr(std::move(keys.dtmf));
      return keys;
    });

const platform::FutureProvider<CallerNameIndex> personalNameIndexProvider(
    QStringLiteral("personalNameIndexProvider"), [](platform::Ref& ref) -> QCoro::Task<CallerNameIndex> {
      // All three watches come before the return for signed-out users; moved below it, they would
      // not be registered on that path.
      const bool user = auth::hasUserSession(ref.watch(auth::authStateProvider));
      const std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      (void)ref.watch(contacts::personalContactsProvider);  // read again after a contact is saved
      if (!user || !api) co_return CallerNameIndex{};
      QList<std::pair<QString, QString>> pairs;
      std::optional<QString> cursor;
      // Follows the cursor from page to page. A book of three pages asks with no cursor, then with
      // the first and second cursors, and stops when the third page names none. The limit of 20
      // requests ends the loop even if cursors keep coming; names beyond it are not in the index.
      for (int page = 0; page < 20; ++page) {
        // The lambda refers to cursor by reference, so cursor may change only after this fetch has
        // been awaited, as it does at the end of the loop.
        QCoro::Task<platform::Outcome<contacts::BookPage>> fetching = platform::outcomeOf([&api, &cursor] {
          return contacts::fetchBookPage(api, contacts::ContactBook::personal, QString(), cursor);
        });
        const platform::Outcome<contacts::BookPage> fetched = co_await std::move(fetching);
        if (!fetched) {
          platform::noteHandledFailure("core.history", "what was read of the phone book stays", fetched.failure());
          break;  // what was read stays
        }
        const contacts::BookPage& read = fetched.value();
        // Pairs are gathered over all pages and indexed once at the end, also after a break on
        // failure.
        pairs.append(contactNamePairs(read.items));
        if (!read.nextCursor) break;
        cursor = read.nextCursor;
      }
      co_return buildNameByNumberIndex(pairs);
    });

const platform::FutureProvider<CallerNameIndex> deviceNameIndexProvider(
    QStringLiteral("deviceNameIndexProvider"), [](platform::Ref& ref) -> QCoro::Task<CallerNameIndex> {
      // A failure to read the device contacts is not caught here; callerNameIndexProvider turns it
      // into an empty index, so the other sources still name calls.
      QCoro::Task<QList<contacts::BookContact>> reading = ref.watchFuture(contacts::deviceContactsProvider);
      const QList<contacts::BookContact> found = co_await std::move(reading);
      const CallerNameIndex index = buildNameByNumberIndex(contactNamePairs(found));
      co_return index;
    });

// Calls are named from the personal book first, then from the computer's address book, then from
// the company book's names found for the numbers the calls list handed over.
const platform::Provider<CallerNameIndex> callerNameIndexProvider(
    QStringLiteral("callerNameIndexProvider"), [](platform::Ref& ref) {
      // An index that is loading or has failed counts as empty. The merged index is therefore
      // there at once and is built again as each source arrives.
      const CallerNameIndex personal = ref.watch(personalNameIndexProvider).valueOr(CallerNameIndex{});
      const CallerNameIndex device = ref.watch(deviceNameIndexProvider).valueOr(CallerNameIndex{});
      // The nesting sets the precedence, with the preferred index as the first argument each time;
      // swapping arguments would change whose name wins for a number found in two books.
      return mergeNameIndexes(mergeNameIndexes(personal, device), ref.watch(companyNameLookupProvider));
    });

}  // namespace tarn::recents
