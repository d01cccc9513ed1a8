// Chat's queued writes and kept lists join the offline layer as the app starts.
#include "app/chat/service/offline/chat_offline.h"
#include "app/registry/feature_registry.h"

TARN_FEATURE(chat_offline) {
  (void)r;
  tarn::chat::registerChatOffline();
}
