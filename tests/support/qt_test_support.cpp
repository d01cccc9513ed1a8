#include "tests/support/qt_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QThread>

namespace tarn::test {

QString testDataPath(const QString& relative) { return QDir(QStringLiteral(TARN_TEST_DATA_DIR)).filePath(relative); }

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > limit.count() * kWaitScale) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!pred()) QThread::usleep(200);
  }
  return true;
}

void spin(std::chrono::milliseconds duration) {
  QElapsedTimer timer;
  timer.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  } while (timer.elapsed() < duration.count());
}

}  // namespace tarn::test
