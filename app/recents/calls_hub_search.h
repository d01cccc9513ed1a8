#pragma once
// CallsHubSearch: the calls tab's search field (hub.search in QML): whether it is shown and its
// text, which narrow the calls and the voice messages alike.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::recents {

class CallsHubState;

class CallsHubSearch : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the calls list")
  Q_PROPERTY(bool visible READ visible NOTIFY changed)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)

 public:
  explicit CallsHubSearch(CallsHubState& hub);

  bool visible() const;
  QString text() const;
  void setText(const QString& text);
  Q_INVOKABLE void toggle();
  // The list changed (the search is the list's): QML reads the field again.
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  CallsHubState& hub_;
};

}  // namespace tarn::recents
