#include "app/inbox/sms/sms_hub_source.h"

#include "app/inbox/sms/sms_repository.h"

namespace tarn::inbox {

chat::hub::HubSourceList hubSmsSource(const SmsListState& state, bool active) {
  chat::hub::HubSourceList list;
  if (!active) {
    // Not offered to this session: hidden in the hub.
    list.loaded = true;
    core::ApiFailure forbidden;
    forbidden.forbidden = true;
    list.failure = forbidden;
    return list;
  }
  for (const SmsConversation& c : state.items) {
    chat::hub::HubConversation h;
    h.id = c.id;
    h.title = c.peer;
    h.searchText = c.peer;
    h.lastMessageAt = c.lastMessageAt.dateTime();
    h.unreadCount = c.unreadCount;
    h.status = c.status;
    h.preview = c.lastMessage ? c.lastMessage->preview : QString();
    list.conversations.append(h);
  }
  list.hasMore = state.nextCursor.has_value();
  list.loadingOlder = state.loading && state.loaded;
  list.loaded = state.loaded || (!state.loading && state.error.has_value());
  list.failure = state.error;
  return list;
}

std::vector<platform::Override> smsHubOverrides() {
  return {chat::hub::hubSmsListProvider.overrideWith([](platform::Ref& ref) {
            const bool active = ref.watch(smsActiveProvider);
            return hubSmsSource(active ? ref.watch(smsConversationsProvider) : SmsListState{}, active);
          }),
          chat::hub::hubSmsActionsProvider.overrideWith([](platform::Ref& ref) {
            platform::ProviderContainer* c = &ref.container();
            return chat::hub::HubSourceActions{[c] {
                                                 c->readNotifier(smsConversationsProvider).reload();
                                                 c->invalidate(smsLinesProvider);
                                               },
                                               [c] { c->readNotifier(smsConversationsProvider).loadMore(); }};
          }),
          chat::hub::hubSmsNumbersAvailableProvider.overrideWith([](platform::Ref& ref) -> std::optional<bool> {
            const platform::AsyncValue<std::optional<QList<SmsNumber>>> lines = ref.watch(smsLinesProvider);
            if (lines.isLoading() && !lines.hasValue()) return std::nullopt;
            return lines.hasValue() && lines.value() && !lines.value()->isEmpty();
          })};
}

}  // namespace tarn::inbox
