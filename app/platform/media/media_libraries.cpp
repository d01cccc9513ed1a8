// Loads the media libraries for the stubs of media_stubs.S on the first call of any of them: a
// start that places no call, plays no sound and opens no camera never maps GStreamer, its
// plugins' base libraries or GObject.

#include <QtCore/QtGlobal>

#include <dlfcn.h>

#include <array>
#include <cstddef>
#include <mutex>

namespace {

enum Library : std::size_t { gstreamer, webrtc, sdp, rtp, video, gobject, libraryCount };

// By soname: the versions the app was built against, found as the system finds any library.
constexpr std::array<const char*, libraryCount> kLibraryFiles{"libgstreamer-1.0.so.0", "libgstwebrtc-1.0.so.0",
                                                              "libgstsdp-1.0.so.0",    "libgstrtp-1.0.so.0",
                                                              "libgstvideo-1.0.so.0",  "libgobject-2.0.so.0"};

struct Function {
  Library library;
  const char* name;
};

constexpr Function kFunctions[] = {
#define TARN_MEDIA_FUNCTION(lib, name) {lib, #name},
#include "app/platform/media/media_functions.inc"
#undef TARN_MEDIA_FUNCTION
};
constexpr std::size_t kFunctionCount = std::size(kFunctions);

}  // namespace

extern "C" {

// The stubs' jump targets, in the order of media_functions.inc; empty until the first call.
__attribute__((visibility("hidden"))) void* tarn_media_slots[kFunctionCount];

// Called by the stubs with the index of the function called first: loads every library and
// fills every slot (once for the process; a second thread waits), then answers that slot.
// The libraries are the app's own dependencies: one that cannot be had ends the app, as a
// missing library would have at its start.
__attribute__((visibility("hidden"))) void* tarn_media_resolve(int index) {
  static std::once_flag once;
  std::call_once(once, [] {
    std::array<void*, libraryCount> handles{};
    for (std::size_t i = 0; i < libraryCount; ++i) {
      // Kept for the process's life: GObject's types cannot be unregistered.
      handles[i] = ::dlopen(kLibraryFiles[i], RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
      if (!handles[i]) qFatal("[media] the media library %s could not be loaded: %s", kLibraryFiles[i], ::dlerror());
    }
    std::array<void*, kFunctionCount> found{};
    for (std::size_t i = 0; i < kFunctionCount; ++i) {
      found[i] = ::dlsym(handles[kFunctions[i].library], kFunctions[i].name);
      if (!found[i]) qFatal("[media] %s has no function %s", kLibraryFiles[kFunctions[i].library], kFunctions[i].name);
    }
    // Published only whole: a stub reads its slot without a lock.
    for (std::size_t i = 0; i < kFunctionCount; ++i) __atomic_store_n(&tarn_media_slots[i], found[i], __ATOMIC_RELEASE);
  });
  return tarn_media_slots[index];
}

}  // extern "C"
