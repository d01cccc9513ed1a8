#pragma once
// ViewerSave: Save in the media viewer (viewer.saving in QML): the current file goes into the
// user's Downloads folder under its own name made safe (saveChatFile), and the viewer says
// whether it was saved. The notice goes when the page changes.
// Threading: event loop only; a save that lands after the viewer is gone changes nothing.

#include "app/chat/media/media_types.h"
#include "app/platform/async/alive.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::chat::media {

class MediaViewerState;

class ViewerSave : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY changed)
  Q_PROPERTY(QString savedPath READ savedPath NOTIFY changed)

 public:
  explicit ViewerSave(MediaViewerState& viewer);

  QString noticeKey() const { return noticeKey_; }
  QString savedPath() const { return savedPath_; }
  // Where Save writes (the user's Downloads folder unless set).
  void setFolder(const QString& folder) { folder_ = folder; }

  Q_INVOKABLE void save();
  // The page changed: no notice.
  void clear();

 signals:
  void changed();

 private:
  QCoro::Task<void> run(GalleryItem item);

  MediaViewerState& viewer_;
  QString noticeKey_;
  QString savedPath_;
  QString folder_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat::media
