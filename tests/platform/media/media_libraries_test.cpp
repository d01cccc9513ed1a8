// The app's entries to the media libraries: libApp loads without GStreamer and GObject, and the
// first media call loads them and goes on into the real function.
#include "app/platform/media/gst_bus.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

bool loaded(const char* soname) {
  void* handle = ::dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

TEST(MediaLibraries, AreLoadedOnTheFirstCallNotAtStart) {
  const char* media[] = {"libgstreamer-1.0.so.0", "libgstwebrtc-1.0.so.0", "libgstsdp-1.0.so.0", "libgstrtp-1.0.so.0",
                         "libgstvideo-1.0.so.0"};
  for (const char* soname : media) EXPECT_FALSE(loaded(soname)) << soname << " came with libApp";

  tarn::platform::media::initGst();
  for (const char* soname : media) EXPECT_TRUE(loaded(soname)) << soname;
  void* gstreamer = ::dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(gstreamer, nullptr);
  auto initialized = reinterpret_cast<int (*)()>(::dlsym(gstreamer, "gst_is_initialized"));
  ASSERT_NE(initialized, nullptr);
  EXPECT_TRUE(initialized());
  ::dlclose(gstreamer);
}

}  // namespace
