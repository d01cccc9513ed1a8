#include "app/inbox/team/inbox_hub_source.h"

namespace tarn::inbox {

chat::hub::HubSourceList hubInboxSource(const InboxState& state, bool active) {
  chat::hub::HubSourceList list;
  if (!active) {
    // Not offered to this session: hidden in the hub.
    list.loaded = true;
    core::ApiFailure forbidden;
    forbidden.forbidden = true;
    list.failure = forbidden;
    return list;
  }
  for (const InboxConversation& c : state.conversations) {
    chat::hub::HubConversation h;
    h.id = c.id;
    h.title = c.title();
    h.searchText = c.contactName + u' ' + c.contactHandle.value_or(QString());
    h.lastMessageAt = c.lastMessageAt.dateTime();
    h.unreadCount = c.unreadCount;
    h.status = c.status;
    h.channelKind = c.channelKind;
    h.preview = c.lastMessage ? c.lastMessage->preview : QString();
    list.conversations.append(h);
  }
  list.hasMore = !state.moreStatuses.isEmpty();
  list.loadingOlder = state.loadingMore;
  list.loaded = state.loaded || (!state.loading && state.error.has_value());
  list.failure = state.error;
  return list;
}

std::vector<platform::Override> inboxHubOverrides() {
  return {chat::hub::hubInboxListProvider.overrideWith([](platform::Ref& ref) {
            const bool active = ref.watch(inboxActiveProvider);
            return hubInboxSource(active ? ref.watch(inboxNotifierProvider) : InboxState{}, active);
          }),
          chat::hub::hubInboxActionsProvider.overrideWith([](platform::Ref& ref) {
            platform::ProviderContainer* c = &ref.container();
            return chat::hub::HubSourceActions{[c] { c->readNotifier(inboxNotifierProvider).reload(); },
                                               [c] { c->readNotifier(inboxNotifierProvider).loadMore(); }};
          })};
}

}  // namespace tarn::inbox
