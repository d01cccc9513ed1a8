/*
 * Tracks whether a drag is over the view and, on a drop, passes on the items that can be read.
 * drop() always ends the drag first, even if nothing is kept.
 */
#include "app/chat/hub/file_drop_zone.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

namespace tarn::chat::hub {

QList<DroppedFile> readableDroppedFiles(const QList<QUrl>& urls) {
  QList<DroppedFile> out;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    // A folder opens for reading on some systems; only a regular file is a file to send.
    if (!QFileInfo(path).isFile()) continue;
    // Opened only to test that it can be read; the file closes again at the end of this pass.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString name = path.section(u'/', -1);
    if (name.isEmpty()) continue;
    out.append({name, url});
  }
  return out;
}

void FileDropState::enter() { setDragging(true); }

void FileDropState::leave() { setDragging(false); }

void FileDropState::drop(const QList<QUrl>& urls) {
  setDragging(false);
  const QList<DroppedFile> files = readableDroppedFiles(urls);
  if (files.isEmpty()) return;
  QList<QUrl> kept;
  QStringList names;
  for (const DroppedFile& f : files) {
    kept.append(f.url);
    names.append(f.name);
  }
  // Counted before filesDropped goes out. In the two lists, the same index means the same file.
  ++handedOver_;
  emit handedOverChanged();
  emit filesDropped(kept, names);
}

void FileDropState::setDragging(bool on) {
  if (dragging_ == on) return;
  dragging_ = on;
  emit draggingChanged();
}

}  // namespace tarn::chat::hub
