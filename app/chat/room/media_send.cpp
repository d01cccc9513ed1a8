/*
 * Keeps the files picked for sending in three parallel lists (url, trim, key) plus the index of
 * the one shown. Every change of the lists touches all three together and ends in publish, which
 * rebuilds the strip's rows and signals; a select or a trim only signals. The row model matches
 * tiles by key, so keys are handed out once and travel with their file.
 */
#include "app/chat/room/media_send.h"

#include <QtCore/QFileInfo>

#include <algorithm>

namespace tarn::chat {

// An empty file also gives 0, so 0 does not tell it from an unreadable one.
qint64 attachmentFileSize(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isReadable() ? info.size() : 0;
}

// With 3 items and the third shown (2), removing the first gives 1, still the same item; removing
// the third itself clamps 2 to 1, the new last one.
int selectionAfterRemove(int count, int selected, int removed) {
  const int left = count - 1;
  if (left <= 0) return 0;
  if (removed < selected) --selected;
  return std::clamp(selected, 0, left - 1);
}

// Judged by the name alone, in any letter case; the file is not opened.
bool isVideoFileName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  return ext == u"mp4" || ext == u"mov" || ext == u"m4v" || ext == u"webm";
}

MediaSendState::MediaSendState(QObject* parent)
    : ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<MediaPickRow>>(
          [](const MediaPickRow& r) { return r.key; },
          std::vector<platform::ListRole<MediaPickRow>>{platform::listRole("pickKey", &MediaPickRow::key),
                                                        platform::listRole("pickName", &MediaPickRow::name),
                                                        platform::listRole("pickUrl", &MediaPickRow::url),
                                                        platform::listRole("pickVideo", &MediaPickRow::video)})) {}

MediaSendState::~MediaSendState() = default;

QList<PickedMedia> MediaSendState::picks() const {
  QList<PickedMedia> out;
  out.reserve(urls_.size());
  for (qsizetype i = 0; i < urls_.size(); ++i)
    out.append({urls_.at(i), trims_.at(i).start, trims_.at(i).end, trims_.at(i).total});
  return out;
}

bool MediaSendState::hasPicture() const {
  return std::any_of(urls_.cbegin(), urls_.cend(), [](const QUrl& u) { return !isVideoFileName(u.fileName()); });
}

// The tiles follow the pick by key: a select or a trim leaves them as they are.
void MediaSendState::publish() {
  QList<MediaPickRow> rows;
  rows.reserve(urls_.size());
  for (qsizetype i = 0; i < urls_.size(); ++i)
    rows.append({keys_.at(i), urls_.at(i).fileName(), urls_.at(i), isVideoFileName(urls_.at(i).fileName())});
  rows_->setItems(std::move(rows));
  emit changed();
}

void MediaSendState::begin(const QList<QUrl>& urls) {
  urls_.clear();
  trims_.clear();
  keys_.clear();
  selected_ = 0;
  add(urls);
  // add publishes only when it took at least one local file. Without one, the emptied lists still
  // have to reach the view, so that is done here.
  if (urls_.isEmpty()) publish();
}

void MediaSendState::add(const QList<QUrl>& urls) {
  QList<QUrl> fresh;
  for (const QUrl& u : urls)
    if (u.isLocalFile()) fresh.append(u);
  if (fresh.isEmpty()) return;
  // The old length is the index of the first new item, so it has to be read before the append.
  selected_ = int(urls_.size());
  urls_.append(fresh);
  trims_.resize(urls_.size());
  // begin and clear leave nextKey_ running, so a new pick never reuses the key of an earlier tile.
  for (qsizetype i = 0; i < fresh.size(); ++i) keys_.append(QStringLiteral("pick-%1").arg(nextKey_++));
  publish();
}

void MediaSendState::select(int index) {
  if (index < 0 || index >= urls_.size() || index == selected_) return;
  selected_ = index;
  emit changed();
}

void MediaSendState::remove(int index) {
  if (index < 0 || index >= urls_.size()) return;
  // Needs the count from before the removal, so it comes ahead of the removeAt calls.
  selected_ = selectionAfterRemove(int(urls_.size()), selected_, index);
  urls_.removeAt(index);
  trims_.removeAt(index);
  keys_.removeAt(index);
  publish();
}

void MediaSendState::setTrim(int index, double start, double end, double total) {
  if (index < 0 || index >= urls_.size() || total <= 0 || start < 0 || end > total || start > end) return;
  const Trim t{qint64(start), qint64(end), qint64(total)};
  Trim& kept = trims_[index];
  // Compared after the cut to whole microseconds: moving a start from 10.2 to 10.9 stays 10 and
  // signals nothing.
  if (kept.start == t.start && kept.end == t.end && kept.total == t.total) return;
  kept = t;
  emit changed();
}

void MediaSendState::clear() {
  urls_.clear();
  trims_.clear();
  keys_.clear();
  selected_ = 0;
  publish();
}

}  // namespace tarn::chat
