// The first call through the app's entries to the media libraries (the one that loads them)
// reaches the function with every argument as the caller passed it: a variadic list with a
// floating-point value among integers and strings. Alone in its program, so that it is the
// first call there.
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <dlfcn.h>

namespace {

TEST(MediaFirstCall, KeepsVariadicAndFloatingPointArguments) {
  GstStructure* s = gst_structure_new("probe", "rate", G_TYPE_DOUBLE, 0.25, "name", G_TYPE_STRING, "tone", "count",
                                      G_TYPE_INT, 7, nullptr);
  ASSERT_NE(s, nullptr);
  double rate = 0;
  int count = 0;
  EXPECT_TRUE(gst_structure_get_double(s, "rate", &rate));
  EXPECT_EQ(rate, 0.25);
  EXPECT_STREQ(gst_structure_get_string(s, "name"), "tone");
  EXPECT_TRUE(gst_structure_get_int(s, "count", &count));
  EXPECT_EQ(count, 7);
  EXPECT_STREQ(gst_structure_get_name(s), "probe");
  gst_structure_free(s);
  // Called through the entry, not the library's function itself.
  EXPECT_NE(reinterpret_cast<void*>(&gst_structure_new), ::dlsym(RTLD_DEFAULT, "gst_structure_new"));
}

}  // namespace
