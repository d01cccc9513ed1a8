#include "app/chat/model/message_list.h"

#include <QtCore/QHash>

#include <algorithm>
#include <limits>
#include <vector>

namespace tarn::chat {

QString localId(const QString& clientId) { return QStringLiteral("local:") + clientId; }

QString pendingId(const QString& clientId) { return QStringLiteral("pending:") + clientId; }

bool isLocalId(const QString& id) { return id.startsWith(QLatin1String("local:"), Qt::CaseSensitive); }

bool isPendingId(const QString& id) { return id.startsWith(QLatin1String("pending:"), Qt::CaseSensitive); }

QString chatRoomKey(const QString& roomId) { return QStringLiteral("chat:") + roomId; }

qint64 highestConfirmedSeq(const QList<ChatMessage>& messages) {
  qint64 best = 0;
  for (const ChatMessage& m : messages) {
    if (!isPendingId(m.id)) best = std::max(best, m.seq);
  }
  return best;
}

bool inRoomTimeline(const ChatMessage& m) {
  if (!m.parentId || m.parentId->isEmpty() || m.alsoInChat.value_or(false)) return true;
  return isLocalId(m.id) || isPendingId(m.id);
}

qint64 lowestSeq(const QList<ChatMessage>& messages) {
  if (messages.isEmpty()) return 0;
  qint64 low = std::numeric_limits<qint64>::max();
  for (const ChatMessage& m : messages) low = std::min(low, m.seq);
  return low;
}

std::optional<ChatMessage> nextVoiceMessage(const QList<ChatMessage>& messages, const ChatMessage& current) {
  const ChatMessage* best = nullptr;
  for (const ChatMessage& m : messages) {
    if (m.seq <= current.seq || m.isDeleted() || !m.attachment || m.attachment->mediaKind != u"voice") continue;
    if (!best || m.seq < best->seq) best = &m;
  }
  return best ? std::optional<ChatMessage>(*best) : std::nullopt;
}

QSet<QString>& sentPlaceholderIds() {
  static QSet<QString> ids;
  return ids;
}

namespace {
// Whether the fetched copy may take the loaded one's place.
bool replaces(const ChatMessage& loaded, const ChatMessage& fetched) {
  if (loaded.isDeleted() && !fetched.isDeleted()) return false;
  if (fetched.version < loaded.version) return false;
  if (loaded.editedAt && (!fetched.editedAt || *fetched.editedAt < *loaded.editedAt)) return false;
  return true;
}
}  // namespace

QList<ChatMessage> mergeMessages(const QList<ChatMessage>& loaded, const QList<ChatMessage>& fetched,
                                 const QSet<QString>& sent) {
  // An insertion-ordered map: the entries in first-seen order, an index from id to slot.
  std::vector<const ChatMessage*> entries;
  entries.reserve(static_cast<size_t>(loaded.size() + fetched.size()));
  QHash<QString, qsizetype> at;
  at.reserve(loaded.size() + fetched.size());
  for (const ChatMessage& m : loaded) {
    auto it = at.find(m.id);
    if (it == at.end()) {
      at.insert(m.id, static_cast<qsizetype>(entries.size()));
      entries.push_back(&m);
    } else {
      entries[static_cast<size_t>(*it)] = &m;
    }
  }
  for (const ChatMessage& f : fetched) {
    auto it = at.find(f.id);
    if (it == at.end()) {
      at.insert(f.id, static_cast<qsizetype>(entries.size()));
      entries.push_back(&f);
    } else if (replaces(*entries[static_cast<size_t>(*it)], f)) {
      entries[static_cast<size_t>(*it)] = &f;
    }
  }
  std::vector<const ChatMessage*> kept;
  kept.reserve(entries.size());
  for (const ChatMessage* m : entries) {
    if (sent.isEmpty() || !sent.contains(m->id)) kept.push_back(m);
  }
  // Stable, so equal seqs keep the map's order (the contract promises no order for them).
  std::stable_sort(kept.begin(), kept.end(),
                   [](const ChatMessage* a, const ChatMessage* b) { return a->seq < b->seq; });
  QList<ChatMessage> out;
  out.reserve(static_cast<qsizetype>(kept.size()));
  for (const ChatMessage* m : kept) out.append(*m);
  return out;
}

}  // namespace tarn::chat
