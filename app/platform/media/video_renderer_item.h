#pragma once
// Shows the latest frame of a VideoFrameSource in QML: fitted inside (or covering) the item,
// optionally mirrored (the front camera's self view). Reads only; the source owns the frames.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QPointer>
#include <QtQuick/QQuickPaintedItem>

namespace tarn::platform::media {

class VideoFrameSource;

class VideoRendererItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(VideoRenderer)
  Q_PROPERTY(QObject* source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)
  Q_PROPERTY(bool cover READ cover WRITE setCover NOTIFY coverChanged)
  Q_PROPERTY(QSize frameSize READ frameSize NOTIFY frameSizeChanged)
 public:
  explicit VideoRendererItem(QQuickItem* parent = nullptr);

  QObject* source() const;
  void setSource(QObject* source);
  bool mirrored() const { return mirrored_; }
  void setMirrored(bool on);
  bool cover() const { return cover_; }
  void setCover(bool on);
  QSize frameSize() const { return frameSize_; }

  void paint(QPainter* painter) override;

 signals:
  void sourceChanged();
  void mirroredChanged();
  void coverChanged();
  void frameSizeChanged();

 private:
  void onFrame();

  QPointer<VideoFrameSource> source_;
  QMetaObject::Connection connection_;
  bool mirrored_ = false;
  bool cover_ = false;
  QSize frameSize_;
};

}  // namespace tarn::platform::media
