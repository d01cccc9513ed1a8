#pragma once
// The pictures and videos picked for a room, shown before they are sent: one item large, a strip
// of all of them with a remove badge each and a tile that adds more, a caption, then Send, which
// hands the files (the caption with the first) to the room. Items change only by add and remove;
// the selected one always exists while there are items. A video keeps the part of it the trim
// editor chose (microseconds; none until its editor was shown).
// Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

namespace tarn::chat {

// The item shown after item `removed` of `count` went, `selected` having been shown: the same
// one, or the last when it was past the end; 0 when none is left.
int selectionAfterRemove(int count, int selected, int removed);
bool isVideoFileName(const QString& name);
// The length in bytes of the local file at `path`; 0 when it is no readable file.
qint64 attachmentFileSize(const QString& path);

class MediaSendState : public platform::ViewModel {
  Q_OBJECT
  // {key, removeKey, name, url, video, trimStart, trimEnd, trimTotal}
  Q_PROPERTY(QVariantList items READ items NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(int selected READ selected NOTIFY changed)
  Q_PROPERTY(QUrl selectedUrl READ selectedUrl NOTIFY changed)
  Q_PROPERTY(bool selectedIsVideo READ selectedIsVideo NOTIFY changed)
  Q_PROPERTY(QString selectedName READ selectedName NOTIFY changed)

 public:
  using ViewModel::ViewModel;

  QVariantList items() const;
  int count() const { return int(urls_.size()); }
  int selected() const { return selected_; }
  QUrl selectedUrl() const { return urls_.value(selected_); }
  bool selectedIsVideo() const { return isVideoFileName(selectedUrl().fileName()); }
  QString selectedName() const { return selectedUrl().fileName(); }

  // A new pick: these items only, the first shown.
  Q_INVOKABLE void begin(const QList<QUrl>& urls);
  // More items: appended, the first of them shown.
  Q_INVOKABLE void add(const QList<QUrl>& urls);
  Q_INVOKABLE void select(int index);
  Q_INVOKABLE void setTrim(int index, double start, double end, double total);
  Q_INVOKABLE void remove(int index);
  Q_INVOKABLE QList<QUrl> files() const { return urls_; }
  Q_INVOKABLE void clear();

 signals:
  void changed();

 private:
  struct Trim {
    qint64 start = 0;
    qint64 end = 0;
    qint64 total = 0;
  };
  QList<QUrl> urls_;
  QList<Trim> trims_;  // one per url
  int selected_ = 0;
};

}  // namespace tarn::chat
