#include "app/chat/room/media_send.h"

#include <QtCore/QFileInfo>
#include <QtCore/QVariantMap>

#include <algorithm>

namespace tarn::chat {

qint64 attachmentFileSize(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isReadable() ? info.size() : 0;
}

int selectionAfterRemove(int count, int selected, int removed) {
  const int left = count - 1;
  if (left <= 0) return 0;
  if (removed < selected) --selected;
  return std::clamp(selected, 0, left - 1);
}

bool isVideoFileName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  return ext == u"mp4" || ext == u"mov" || ext == u"m4v" || ext == u"webm";
}

QVariantList MediaSendState::items() const {
  QVariantList out;
  for (int i = 0; i < urls_.size(); ++i)
    out.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("chat-media-item-%1").arg(i)},
                           {QStringLiteral("removeKey"), QStringLiteral("chat-media-remove-%1").arg(i)},
                           {QStringLiteral("name"), urls_.at(i).fileName()},
                           {QStringLiteral("url"), urls_.at(i)},
                           {QStringLiteral("video"), isVideoFileName(urls_.at(i).fileName())},
                           {QStringLiteral("trimStart"), double(trims_.at(i).start)},
                           {QStringLiteral("trimEnd"), double(trims_.at(i).end)},
                           {QStringLiteral("trimTotal"), double(trims_.at(i).total)}});
  return out;
}

void MediaSendState::begin(const QList<QUrl>& urls) {
  urls_.clear();
  trims_.clear();
  selected_ = 0;
  add(urls);
}

void MediaSendState::add(const QList<QUrl>& urls) {
  QList<QUrl> fresh;
  for (const QUrl& u : urls)
    if (u.isLocalFile()) fresh.append(u);
  if (fresh.isEmpty()) return;
  selected_ = int(urls_.size());
  urls_.append(fresh);
  trims_.resize(urls_.size());
  emit changed();
}

void MediaSendState::select(int index) {
  if (index < 0 || index >= urls_.size() || index == selected_) return;
  selected_ = index;
  emit changed();
}

void MediaSendState::remove(int index) {
  if (index < 0 || index >= urls_.size()) return;
  selected_ = selectionAfterRemove(int(urls_.size()), selected_, index);
  urls_.removeAt(index);
  trims_.removeAt(index);
  emit changed();
}

void MediaSendState::setTrim(int index, double start, double end, double total) {
  if (index < 0 || index >= urls_.size() || total <= 0 || start < 0 || end > total || start > end) return;
  const Trim t{qint64(start), qint64(end), qint64(total)};
  Trim& kept = trims_[index];
  if (kept.start == t.start && kept.end == t.end && kept.total == t.total) return;
  kept = t;
  emit changed();
}

void MediaSendState::clear() {
  urls_.clear();
  trims_.clear();
  selected_ = 0;
  emit changed();
}

}  // namespace tarn::chat
