#pragma once
// DialPadLinks: dial links from outside (pad.links in QML). A link fills the pad's entry and
// waits for the user's yes; the next one waits in the shell's queue until this one is answered.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::recents {

class DialPadState;

class DialPadLinks : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the dial pad")
  // The link's number waiting for the user's yes ("" when none).
  Q_PROPERTY(QString number READ number NOTIFY changed)

 public:
  explicit DialPadLinks(DialPadState& pad);

  QString number() const { return number_; }
  // Takes the next dial link from the shell's queue (see offer).
  void take();
  Q_INVOKABLE bool offer(const QString& uri);
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void dismiss();

 signals:
  void changed();

 private:
  DialPadState& pad_;
  QString number_;
};

}  // namespace tarn::recents
