#pragma once
// A gate a fake's coroutine waits at until the test opens it: co_await qCoro(&gate, &Gate::opened).
// (Qt's own signals such as objectNameChanged carry a private tag argument that the awaiter
// would read past the end of the signal's arguments.)

#include <QtCore/QObject>

namespace tarn::test {

class Gate : public QObject {
  Q_OBJECT
 public:
  void open() { emit opened(); }
 signals:
  void opened();
};

}  // namespace tarn::test
