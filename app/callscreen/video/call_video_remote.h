#pragma once
// CallVideoRemote: the far end of one call's one-to-one stage (state.remote in QML): its frames
// when its video is wanted, the placeholder shown until they come (name, starting, waiting), its
// camera turned off, its video paused, and the badge of its muted microphone.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::call::video {

class CallVideoState;

class CallVideoRemote : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the call's video views")
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QObject* frames READ frames NOTIFY changed)
  Q_PROPERTY(bool hasFrames READ hasFrames NOTIFY changed)
  Q_PROPERTY(bool cameraOff READ cameraOff NOTIFY changed)
  Q_PROPERTY(bool paused READ paused NOTIFY changed)
  // The far end's name while its microphone is muted ("" otherwise).
  Q_PROPERTY(QString mutedName READ mutedName NOTIFY changed)
  Q_PROPERTY(QString number READ number NOTIFY changed)
  Q_PROPERTY(QString placeholderName READ placeholderName NOTIFY changed)
  Q_PROPERTY(bool placeholderStarting READ placeholderStarting NOTIFY changed)
  Q_PROPERTY(bool placeholderWaiting READ placeholderWaiting NOTIFY changed)

 public:
  explicit CallVideoRemote(CallVideoState& video);

  // The far end sends video and its camera is on.
  bool shown() const;
  QObject* frames() const;
  bool hasFrames() const;
  bool cameraOff() const;
  bool paused() const;
  QString mutedName() const;
  QString number() const;
  QString placeholderName() const;
  bool placeholderStarting() const;
  bool placeholderWaiting() const;

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  CallVideoState& video_;
};

}  // namespace tarn::call::video
