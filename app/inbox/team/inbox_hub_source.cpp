/*
 * Maps the inbox state to the messages hub's list and routes the hub's reload and load-more
 * actions to the inbox notifier. An inactive inbox yields a hidden source.
 */
#include "app/inbox/team/inbox_hub_source.h"

#include "app/inbox/inbox_hub_list.h"

namespace tarn::inbox {

chat::hub::HubSourceList hubInboxSource(const InboxState& state, bool active) {
  if (!active) return hiddenHubSource();
  chat::hub::HubSourceList list =
      hubSourceOf(state, state.conversations, [](const InboxConversation& c, chat::hub::HubConversation& h) {
        h.title = c.title();
        // A missing handle leaves just the name and a space.
        h.searchText = c.contactName + u' ' + c.contactHandle.value_or(QString());
        h.channelKind = c.channelKind;
      });
  list.hasMore = !state.moreStatuses.isEmpty();
  list.loadingOlder = state.loadingMore;
  return list;
}

std::vector<platform::Override> inboxHubOverrides() {
  return {chat::hub::hubInboxListProvider.overrideWith([](platform::Ref& ref) {
            const bool active = ref.watch(inboxActiveProvider);
            // The notifier is watched only while active, so an inactive inbox is not built from
            // here.
            return hubInboxSource(active ? ref.watch(inboxNotifierProvider) : InboxState{}, active);
          }),
          chat::hub::hubInboxActionsProvider.overrideWith([](platform::Ref& ref) {
            // The actions look the notifier up at each call; the container must outlive them.
            platform::ProviderContainer* c = &ref.container();
            return chat::hub::HubSourceActions{[c] { c->readNotifier(inboxNotifierProvider).reload(); },
                                               [c] { c->readNotifier(inboxNotifierProvider).loadMore(); }};
          })};
}

}  // namespace tarn::inbox
