#include "app/platform/async/handled_failure.h"

#include "app/platform/async/detach.h"

#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace tarn::platform {

void noteHandledFailure(const char* area, const char* outcome) {
  noteHandledFailure(area, outcome, std::current_exception());
}

void noteHandledFailure(const char* area, const char* outcome, const std::exception_ptr& failure) {
  const QString line =
      QStringLiteral("[%1] %2: %3").arg(QLatin1String(area), QString::fromUtf8(outcome), describeError(failure));
  // A failure that repeats (a poll, a retry) is told once, then again at 10, 100, … repeats.
  static QMutex mutex;
  static QHash<QString, qint64> seen;
  qint64 times = 0;
  {
    const QMutexLocker lock(&mutex);
    if (seen.size() > 2000) seen.clear();
    times = ++seen[line];
  }
  qint64 mark = 1;
  while (mark < times) mark *= 10;
  if (mark != times) return;
  if (times == 1)
    qInfo().noquote() << line;
  else
    qInfo().noquote() << line << QStringLiteral("(%1 times so far)").arg(times);
}

}  // namespace tarn::platform
