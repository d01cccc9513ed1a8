#pragma once
// Moves a list from its bottom to its top by a fixed distance per frame and times the frames
// (the interval between two swaps), for both sides of the room flick benchmark.
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "bench/memory/renderer_name.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace tarn::bench {

// A fast flick's speed: 400 px a frame (24,000 px/s at 60 frames a second).
inline constexpr double kStepPx = 400;

struct FlickFigures {
  int frames = 0;
  double medianMs = 0;
  double p99Ms = 0;
  long rssKb = 0;
  QString renderer;  // what the window drew with
  double rowPx = 0;  // the list's mean row height at its top
};

inline long residentKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  static const QRegularExpression rss(QStringLiteral("^VmRSS:\\s+(\\d+)"), QRegularExpression::MultilineOption);
  return rss.match(QString::fromLatin1(f.readAll())).captured(1).toLong();
}

// `done` tells when the top is reached for good (the app side also waits for its last page).
inline FlickFigures flickToTop(QQuickWindow* window, QQuickItem* list, double stepPx, const std::function<bool()>& done,
                               int limitMs) {
  std::vector<double> frames;
  QElapsedTimer clock;
  clock.start();
  qint64 last = -1;
  QEventLoop loop;
  const auto conn = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last >= 0) frames.push_back((now - last) / 1e6);
    last = now;
    const double top = list->property("originY").toDouble();
    const double y = list->property("contentY").toDouble();
    if (y - stepPx > top) {
      list->setProperty("contentY", y - stepPx);
    } else {
      list->setProperty("contentY", top);
      if (done()) loop.quit();
    }
    window->update();
  });
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  window->update();
  loop.exec();
  QObject::disconnect(conn);
  FlickFigures f;
  f.frames = int(frames.size());
  if (!frames.empty()) {
    std::sort(frames.begin(), frames.end());
    f.medianMs = frames[frames.size() / 2];
    f.p99Ms = frames[std::min(frames.size() - 1, size_t(frames.size() * 0.99))];
  }
  f.rssKb = residentKb();
  f.renderer = QString::fromLatin1(rendererName(window));
  const int count = list->property("count").toInt();
  if (count > 0) f.rowPx = list->property("contentHeight").toDouble() / count;
  return f;
}

inline void report(const FlickFigures& f) {
  std::printf("frames=%d median_ms=%.3f p99_ms=%.3f rss_kb=%ld renderer=%s row_px=%.1f\n", f.frames, f.medianMs,
              f.p99Ms, f.rssKb, qPrintable(f.renderer), f.rowPx);
  std::fflush(stdout);
}

}  // namespace tarn::bench
