#pragma once
// What the messages hub reads of an inbox list (the team's conversations, the SMS threads): a
// row per conversation, and whether the list has loaded or failed. A source keeps only what its
// rows show apart (title, search text, channel) and how it pages. Threading: event loop only.

#include "app/chat/public/hub_sources.h"

#include <QtCore/QList>

namespace tarn::inbox {

// The source of a session it is not offered to: hidden in the hub.
inline chat::hub::HubSourceList hiddenHubSource() {
  chat::hub::HubSourceList list;
  list.loaded = true;
  core::ApiFailure forbidden;
  forbidden.forbidden = true;
  list.failure = forbidden;
  return list;
}

// `named` fills what the row shows of its conversation beyond the fields both records have.
template <class State, class Conversation, class Named>
chat::hub::HubSourceList hubSourceOf(const State& state, const QList<Conversation>& conversations, Named named) {
  chat::hub::HubSourceList list;
  for (const Conversation& c : conversations) {
    chat::hub::HubConversation h;
    h.id = c.id;
    named(c, h);
    h.lastMessageAt = c.lastMessageAt.dateTime();
    h.unreadCount = c.unreadCount;
    h.status = c.status;
    h.preview = c.lastMessage ? c.lastMessage->preview : QString();
    list.conversations.append(h);
  }
  list.loaded = state.loaded || (!state.loading && state.error.has_value());
  list.failure = state.error;
  return list;
}

}  // namespace tarn::inbox
