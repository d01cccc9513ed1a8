// Where no GPU can be used, the window draws with Qt Quick's software renderer; the user's
// setting and Qt's own variables win over what the machine looks like.
#include "app/shell/gl_warmup.h"

#include <gtest/gtest.h>

using tarn::shell::chooseSceneGraph;
using tarn::shell::GraphicsProbe;
using tarn::shell::SceneGraphChoice;

TEST(ShellSceneGraph, SoftwareWithoutAUsableGpuUnlessTheUserOrQtChoseOtherwise) {
  struct Row {
    const char* what;
    GraphicsProbe probe;
    SceneGraphChoice expected;
  };
  const Row rows[] = {
      {"a render node we may open", {.gpuDeviceAccessible = true}, SceneGraphChoice::qtDefault},
      {"no render node", {}, SceneGraphChoice::software},
      {"Mesa told to rasterise on the CPU",
       {.mesaForcedSoftware = true, .gpuDeviceAccessible = true},
       SceneGraphChoice::software},
      {"the setting asks for the GPU", {.rendererSetting = "gpu"}, SceneGraphChoice::qtDefault},
      {"the setting asks for software",
       {.rendererSetting = "software", .qtBackendSet = true, .gpuDeviceAccessible = true},
       SceneGraphChoice::software},
      {"Qt's own backend variable", {.qtBackendSet = true}, SceneGraphChoice::qtDefault},
      {"an unknown setting is no choice", {.rendererSetting = "vulkan"}, SceneGraphChoice::software},
  };
  for (const Row& row : rows) EXPECT_EQ(chooseSceneGraph(row.probe), row.expected) << row.what;
}
