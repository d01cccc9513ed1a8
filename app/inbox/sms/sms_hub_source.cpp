/*
 * Feeds SMS threads to the messages hub by overriding its three SMS providers: the list, its
 * actions and whether there are numbers to text from. The rows come from smsConversationsProvider,
 * and the reload and load-more actions go back to that same notifier, so both directions share one
 * list.
 */
#include "app/inbox/sms/sms_hub_source.h"

#include "app/inbox/inbox_hub_list.h"
#include "app/inbox/sms/sms_repository.h"

namespace tarn::inbox {

chat::hub::HubSourceList hubSmsSource(const SmsListState& state, bool active) {
  if (!active) return hiddenHubSource();
  chat::hub::HubSourceList list =
      hubSourceOf(state, state.items, [](const SmsConversation& c, chat::hub::HubConversation& h) {
        h.title = c.peer;
        h.searchText = c.peer;
      });
  list.hasMore = state.nextCursor.has_value();
  list.loadingOlder = state.loading && state.loaded;
  return list;
}

std::vector<platform::Override> smsHubOverrides() {
  return {chat::hub::hubSmsListProvider.overrideWith([](platform::Ref& ref) {
            const bool active = ref.watch(smsActiveProvider);
            // The list is watched only while SMS is active; otherwise an empty state is passed and
            // no subscription to the list is made.
            return hubSmsSource(active ? ref.watch(smsConversationsProvider) : SmsListState{}, active);
          }),
          chat::hub::hubSmsActionsProvider.overrideWith([](platform::Ref& ref) {
            platform::ProviderContainer* c = &ref.container();
            return chat::hub::HubSourceActions{[c] {
                                                 c->readNotifier(smsConversationsProvider).reload();
                                                 // The lines are invalidated too, so a reload also
                                                 // reads the numbers again.
                                                 c->invalidate(smsLinesProvider);
                                               },
                                               [c] { c->readNotifier(smsConversationsProvider).loadMore(); }};
          }),
          chat::hub::hubSmsNumbersAvailableProvider.overrideWith([](platform::Ref& ref) -> std::optional<bool> {
            const platform::AsyncValue<std::optional<QList<SmsNumber>>> lines = ref.watch(smsLinesProvider);
            // Unknown is kept apart from no: nullopt during the first read, then false for a
            // failure without a value, no answer or an empty list.
            if (lines.isLoading() && !lines.hasValue()) return std::nullopt;
            return lines.hasValue() && lines.value() && !lines.value()->isEmpty();
          })};
}

}  // namespace tarn::inbox
