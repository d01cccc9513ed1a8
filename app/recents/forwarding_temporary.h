#pragma once
// ForwardingTemporary: temporary forwarding on the forwarding page (state.temporary in QML): the
// active one (its status name and local end time), else the choices of status and duration, and
// starting or ending it through the page's status calls.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

namespace tarn::recents {

class ForwardingEditorScreenState;

class ForwardingTemporary : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the forwarding page's state")
  // "" for both while none is active.
  Q_PROPERTY(QString statusName READ statusName NOTIFY changed)
  Q_PROPERTY(QString until READ until NOTIFY changed)
  Q_PROPERTY(bool active READ active NOTIFY changed)
  Q_PROPERTY(QString statusId READ statusId NOTIFY changed)
  Q_PROPERTY(int minutes READ minutes NOTIFY changed)
  // [{minutes, hours}] in the order offered.
  Q_PROPERTY(QVariantList durations READ durations CONSTANT)

 public:
  explicit ForwardingTemporary(ForwardingEditorScreenState& page);

  bool active() const;
  QString statusName() const;
  QString until() const;
  QString statusId() const;
  int minutes() const { return minutes_; }
  QVariantList durations() const;

  Q_INVOKABLE void setStatus(const QString& id);
  Q_INVOKABLE void setMinutes(int minutes);
  Q_INVOKABLE void start();
  Q_INVOKABLE void end();

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  ForwardingEditorScreenState& page_;
  QString statusId_;
  int minutes_ = 60;
};

}  // namespace tarn::recents
