#pragma once
// The pictures and videos picked for a room, shown before they are sent: one item large, a strip
// of all of them with a remove badge each and a tile that adds more, a caption, then Send, which
// hands the files (the caption with the first) to the room. Items change only by add and remove;
// the selected one always exists while there are items. A video keeps the part of it the trim
// editor chose (microseconds; none until its editor was shown).
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>

namespace tarn::chat {

// The item shown after item `removed` of `count` went, `selected` having been shown: the same
// one, or the last when it was past the end; 0 when none is left.
int selectionAfterRemove(int count, int selected, int removed);
bool isVideoFileName(const QString& name);
// The length in bytes of the local file at `path`; 0 when it is no readable file.
qint64 attachmentFileSize(const QString& path);

// One picked file as the send takes it: a video's kept part in microseconds (none until its trim
// editor was shown: trimTotal 0).
struct PickedMedia {
  QUrl url;
  qint64 trimStart = 0;
  qint64 trimEnd = 0;
  qint64 trimTotal = 0;
  bool operator==(const PickedMedia&) const = default;
};

// A tile of the strip; its key stays with its file while others come and go.
struct MediaPickRow {
  QString key;
  QString name;
  QUrl url;
  bool video = false;
  bool operator==(const MediaPickRow&) const = default;
};

class MediaSendState : public platform::ViewModel {
  Q_OBJECT
  // The strip's tiles (roles pickKey, pickName, pickUrl, pickVideo), in the pick's order.
  Q_PROPERTY(QObject* items READ itemsObject CONSTANT)
  Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(int selected READ selected NOTIFY changed)
  Q_PROPERTY(QUrl selectedUrl READ selectedUrl NOTIFY changed)
  Q_PROPERTY(bool selectedIsVideo READ selectedIsVideo NOTIFY changed)
  Q_PROPERTY(QString selectedName READ selectedName NOTIFY changed)
  // The selected video's kept part (0 and 0 until its editor chose one).
  Q_PROPERTY(double selectedTrimStart READ selectedTrimStart NOTIFY changed)
  Q_PROPERTY(double selectedTrimEnd READ selectedTrimEnd NOTIFY changed)

 public:
  explicit MediaSendState(QObject* parent = nullptr);
  ~MediaSendState() override;

  QObject* itemsObject() { return rows_.get(); }
  const platform::KeyedListModel<MediaPickRow>& items() const { return *rows_; }
  // What Send takes: every file with its kept part.
  QList<PickedMedia> picks() const;
  bool hasPicture() const;
  double selectedTrimStart() const { return double(trims_.value(selected_).start); }
  double selectedTrimEnd() const { return double(trims_.value(selected_).end); }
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
  void publish();

  QList<QUrl> urls_;
  QList<Trim> trims_;  // one per url
  QStringList keys_;   // one per url
  int nextKey_ = 0;
  int selected_ = 0;
  std::unique_ptr<platform::KeyedListModel<MediaPickRow>> rows_;
};

}  // namespace tarn::chat
