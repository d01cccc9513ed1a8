#include "app/chat/model/open_rooms.h"

#include <QtCore/QHash>

namespace tarn::chat {

namespace {
QHash<QString, int>& openRoomCounts() {
  static QHash<QString, int> counts;
  return counts;
}
}  // namespace

int markRoomOpen(const QString& key) { return ++openRoomCounts()[key]; }

void markRoomClosed(const QString& key) {
  auto& counts = openRoomCounts();
  const int c = counts.value(key, 0);
  if (c <= 1) {
    counts.remove(key);
  } else {
    counts[key] = c - 1;
  }
}

bool isRoomOpen(const QString& key) { return openRoomCounts().contains(key); }

}  // namespace tarn::chat
