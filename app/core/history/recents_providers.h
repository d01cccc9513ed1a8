#pragma once
// The recents' shared state in the state container:
//   recentsTextStoreProvider  the secure store as the recents' text storage
//   localCallLogProvider      the device call log (one for all accounts); loads the stored log
//                             once and drops records of accounts that are removed
//   hiddenCallsProvider       the active account's hidden call ids, new per account epoch
//   callHistoryRepositoryProvider  the history repository over the active account's ApiClient
//   dialCodesProvider         the server's dial codes, none when they cannot be read
//   callPullCodeProvider, voicemailLeaveCodeProvider, testCallCodeProvider
//                             ready-to-dial codes; the built-in default ("*85", "*88", "*22")
//                             on any failure, so the buttons always have something to dial
//   dialerColleaguesProvider  the directory's colleagues with their extension, by name, for the
//                             dial pad's suggestions; empty when they cannot be read
//   storedCallKeysProvider    the user's shortcut map from the server (its errors reach the
//                             call keys screen)
//   callKeyOpKeysProvider, callKeyDtmfKeysProvider
//                             the effective call keys; the defaults without a user session or
//                             on any failure, so they never fail
//   effectiveCallKeysProvider both effective maps at once, the defaults while they load: what
//                             the call screen reads (callKeyOperation / callKeyDigit)
//   personalNameIndexProvider the names of the user's personal phone book by number (at most 20
//                             pages; a page that fails ends the reading and keeps what came)
//   deviceNameIndexProvider   the names of the computer's address book by number, only once the
//                             user allowed it to be read (empty otherwise and on any failure);
//                             read again per account epoch and when invalidated
//   callerNameIndexProvider   the names that call rows are named with: the personal book's, the
//                             address book's, then those companyNameLookupProvider found
//                             (company_names.h); empty while loading
//   recentsRefreshCounterProvider  bumped each time the calls tab comes into view; the calls
//                             list reads the history again on each change
//   voicemailMovesProvider    raised after a voice message moved to another folder or was
//                             deleted (noteVoicemailMoved), so that counts of new messages read again
//   shownCallsSegmentProvider the segment the calls list shows, so that a list built again for
//                             another window width keeps it
//   callBlocksProvider        the user's own call blocks, in the server's order (its errors are
//                             CallBlockErrors); the blocklist page invalidates it after a change
//   agentMessagesUnreadProvider  the number of messages AI agents took for the user that are
//                             unread; none until read once, which a user session's start does
//                             (refreshAgentMessagesUnread reads it again; failures keep it)
//   agentMessagesProvider     the first page of those messages (the page invalidates it)
// The phone reports its ended calls to localCallLog (call::endedCallLogProvider); the dial entry
// (dialerInputProvider) is the phone's (app/call/phone/dialer_input.h).
// Threading: event loop only.

#include "app/core/history/agent_messages.h"
#include "app/core/history/call_blocks.h"
#include "app/core/history/call_keys.h"
#include "app/core/history/caller_names.h"
#include "app/core/history/device_call_log.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/history/history_api.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/platform_call_enums.h"

#include <memory>

namespace tarn::recents {

extern const platform::Provider<TextStore> recentsTextStoreProvider;
extern const platform::Provider<std::shared_ptr<LocalCallLog>> localCallLogProvider;
extern const platform::Provider<std::shared_ptr<HiddenCalls>> hiddenCallsProvider;
extern const platform::Provider<std::shared_ptr<CallHistoryRepository>> callHistoryRepositoryProvider;
extern const platform::StateProvider<types::CallsSegment> shownCallsSegmentProvider;
extern const platform::StateProvider<int> recentsRefreshCounterProvider;
extern const platform::StateProvider<int> voicemailMovesProvider;
void noteVoicemailMoved(platform::ProviderContainer& container);
extern const platform::FutureProvider<std::optional<DialCodes>> dialCodesProvider;
extern const platform::FutureProvider<QString> callPullCodeProvider;
extern const platform::FutureProvider<QString> voicemailLeaveCodeProvider;
extern const platform::FutureProvider<QString> testCallCodeProvider;
extern const platform::FutureProvider<QList<DialColleague>> dialerColleaguesProvider;
extern const platform::FutureProvider<KeyMap> storedCallKeysProvider;
extern const platform::FutureProvider<QList<CallBlock>> callBlocksProvider;
extern const platform::StateProvider<std::optional<int>> agentMessagesUnreadProvider;
QCoro::Task<void> refreshAgentMessagesUnread(platform::ProviderContainer& container);
extern const platform::FutureProvider<QList<AgentMessage>> agentMessagesProvider;
extern const platform::FutureProvider<KeyMap> callKeyOpKeysProvider;
extern const platform::FutureProvider<KeyMap> callKeyDtmfKeysProvider;
extern const platform::Provider<EffectiveCallKeys> effectiveCallKeysProvider;
extern const platform::FutureProvider<CallerNameIndex> personalNameIndexProvider;
extern const platform::FutureProvider<CallerNameIndex> deviceNameIndexProvider;
extern const platform::Provider<CallerNameIndex> callerNameIndexProvider;

}  // namespace tarn::recents
