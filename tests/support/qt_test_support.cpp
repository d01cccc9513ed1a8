#include "tests/support/qt_test_support.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include <algorithm>

namespace tarn::test {

QString testDataPath(const QString& relative) { return QDir(QStringLiteral(TARN_TEST_DATA_DIR)).filePath(relative); }

double timeFactor() {
  static const double factor = [] {
    bool ok = false;
    const double f = qEnvironmentVariable("TARN_TEST_TIME_FACTOR").toDouble(&ok);
    return (ok ? std::max(1.0, f) : 1.0) * kWaitScale;
  }();
  return factor;
}

std::chrono::milliseconds scaled(std::chrono::milliseconds limit) {
  return std::chrono::milliseconds(static_cast<qint64>(static_cast<double>(limit.count()) * timeFactor()));
}

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  if (pred()) return true;
  const qint64 bound = scaled(limit).count();
  QElapsedTimer timer;
  timer.start();
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // Between looks the wait sleeps in the event loop, woken by the next event or the tick, so
  // it leaves its core to what it waits for (the app's threads, the stand-in, a relay). The
  // condition is only ever read after a drain of everything due, never half-way through a
  // chain of posted steps: a task's end and the steps it posts are seen together.
  QTimer tick;
  tick.setInterval(1);
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (pred()) return true;
    if (timer.elapsed() > bound) return false;
    if (!dispatcher) {
      QThread::usleep(200);
      continue;
    }
    if (!tick.isActive()) tick.start();
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

::testing::AssertionResult waitFor(const QString& what, const std::function<bool()>& pred,
                                   std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  if (waitUntil(pred, limit)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "waited " << timer.elapsed() / 1000.0 << " s for " << what.toStdString()
                                       << " (limit " << scaled(limit).count() / 1000.0
                                       << " s; TARN_TEST_TIME_FACTOR stretches it)";
}

std::string unfinishedTask(std::chrono::milliseconds limit) {
  return "task did not finish within " + std::to_string(double(scaled(limit).count()) / 1000.0) +
         " s (TARN_TEST_TIME_FACTOR stretches it)";
}

void drainEvents(std::chrono::milliseconds limit) {
  const qint64 bound = scaled(limit).count();
  QElapsedTimer timer;
  timer.start();
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // Twice idle in a row: a posted event may wake a coroutine that posts the next one.
  for (int idle = 0; idle < 2 && timer.elapsed() <= bound;) {
    QCoreApplication::sendPostedEvents();
    idle = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents) ? 0 : idle + 1;
  }
}

void settleWorkers(std::chrono::milliseconds limit) {
  const qint64 bound = scaled(limit).count();
  QElapsedTimer timer;
  timer.start();
  QThreadPool* pool = QThreadPool::globalInstance();
  do {
    pool->waitForDone(int(std::max<qint64>(1, bound - timer.elapsed())));
    drainEvents(limit);
  } while (pool->activeThreadCount() > 0 && timer.elapsed() <= bound);
}

void spin(std::chrono::milliseconds duration) {
  QElapsedTimer timer;
  timer.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  } while (timer.elapsed() < duration.count());
}

}  // namespace tarn::test
