#pragma once
// CallVideoPreview: the local preview of one call's video views (state.preview in QML): its
// frames, mirror and label, its size and the corner it sits in (kept per call), and the note
// that the camera is a test picture.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::call::video {

class CallVideoState;

class CallVideoPreview : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the call's video views")
  // "topLeft", "topRight", "bottomLeft" or "bottomRight" (the PipTile's corner names).
  Q_PROPERTY(QString corner READ corner NOTIFY changed)
  Q_PROPERTY(double width READ width NOTIFY changed)
  Q_PROPERTY(double height READ height NOTIFY changed)
  Q_PROPERTY(QObject* frames READ frames NOTIFY changed)
  Q_PROPERTY(bool hasFrames READ hasFrames NOTIFY changed)
  Q_PROPERTY(bool mirror READ mirror NOTIFY changed)
  Q_PROPERTY(bool sharing READ sharing NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(QString testPictureNote READ testPictureNote NOTIFY changed)

 public:
  explicit CallVideoPreview(CallVideoState& video);

  QString corner() const;
  double width() const;
  double height() const;
  QObject* frames() const;
  bool hasFrames() const;
  bool mirror() const;
  bool sharing() const;
  QString label() const;
  QString testPictureNote() const;

  Q_INVOKABLE void setCorner(const QString& name);

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  CallVideoState& video_;
};

}  // namespace tarn::call::video
