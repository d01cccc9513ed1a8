#pragma once
// CallsHubDialing: calling a row's party back and the dials of the hub's parts (hub.dialing in
// QML); only a number that passes the check is dialled, and a failed dial shows as dialError.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::recents {

class CallsHubState;

class CallsHubDialing : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the calls list")
  Q_PROPERTY(QString dialError READ dialError NOTIFY changed)

 public:
  explicit CallsHubDialing(CallsHubState& hub);

  QString dialError() const { return dialError_; }
  // A row's tap: calls the party back when its number passes the check, else nothing.
  Q_INVOKABLE bool callBack(const QString& rowKey, bool video = false);
  // Dials a number from the server's data that passed its check; a failure shows as dialError.
  void dial(const QString& number);

 signals:
  void changed();

 private:
  CallsHubState& hub_;
  QString dialError_;
};

}  // namespace tarn::recents
