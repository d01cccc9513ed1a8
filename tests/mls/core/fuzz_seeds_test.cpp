// Replays every checked-in fuzz seed through its target's entry function.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/mls/fuzz_entries.h"

namespace tarn::mls {
namespace {

struct Target {
  const char* corpus;
  int (*entry)(const uint8_t*, size_t);
};

class FuzzSeeds : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzSeeds, RunCleanly) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(TARN_SOURCE_DIR) / "fuzz/mls/corpus" / GetParam().corpus;
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  size_t n = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(GetParam().entry(data.data(), data.size()), 0) << e.path();
    ++n;
  }
  EXPECT_GT(n, 0u);
  GetParam().entry(nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Mls, FuzzSeeds,
                         ::testing::Values(Target{"key_package", fuzz::keyPackage}, Target{"welcome", fuzz::welcome},
                                           Target{"mls_message", fuzz::mlsMessage},
                                           Target{"device_state", fuzz::deviceState}),
                         [](const auto& info) { return std::string(info.param.corpus); });

}  // namespace
}  // namespace tarn::mls
