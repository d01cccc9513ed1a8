/*
 * Answers the header's questions from the screen's current conversation, looked up on each call so
 * that no copy can go stale. Before a conversation is known the answers are empty strings.
 */
#include "app/inbox/team/inbox_conversation_header.h"

#include "app/inbox/team/inbox_conversation_state.h"

namespace tarn::inbox {

InboxConversationHeader::InboxConversationHeader(InboxConversationScreenState& screen) : screen_(screen) {
  // The screen's one signal refreshes every header property, including those the setters change
  // silently.
  connect(&screen, &InboxConversationScreenState::changed, this, &InboxConversationHeader::changed);
}

QString InboxConversationHeader::title() const {
  const std::optional<InboxConversation> c = screen_.current();
  return c ? c->title() : QString();
}
QString InboxConversationHeader::channelKind() const {
  const std::optional<InboxConversation> c = screen_.current();
  return c ? c->channelKind : QString();
}
QString InboxConversationHeader::channelId() const {
  const std::optional<InboxConversation> c = screen_.current();
  return c ? c->channelId : QString();
}
QString InboxConversationHeader::status() const {
  const std::optional<InboxConversation> c = screen_.current();
  return c ? c->status : QString();
}

}  // namespace tarn::inbox
