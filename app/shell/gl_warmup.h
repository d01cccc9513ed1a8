#pragma once
// Loads the system's OpenGL driver on a thread of its own while the app builds its services,
// so that the window's first frame does not wait for it on the UI thread.

#include <memory>

class QThread;

namespace tarn::shell {

class GlDriverWarmup {
 public:
  GlDriverWarmup();  // starts the thread where the window will draw with OpenGL on X11
  ~GlDriverWarmup();
  GlDriverWarmup(const GlDriverWarmup&) = delete;
  GlDriverWarmup& operator=(const GlDriverWarmup&) = delete;

  bool isDone() const;
  // Returns once the driver is loaded (at once when no thread was started). Call it before the
  // first window is created: the platform's OpenGL set-up is not shared between threads.
  void wait();

 private:
  std::unique_ptr<QThread> thread_;
};

}  // namespace tarn::shell
