// The camera and screen-capture permission as the call screens ask it of the host: granted when
// the host has no permission gate, answers "granted" or cannot answer the question (this desktop
// gates nothing itself); any other answer denies, and the camera check then says so once.
#include "app/call/features/call_video_actions.h"
#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tarn::call;
using tarn::platform::ChannelHub;
using tarn::test::runTask;

TEST(MediaPermission, DeniedOnlyWhenTheHostSaysSo) {
  struct Case {
    const char* name;
    ChannelHub::MethodHandler handler;  // none: the host has no permissions plugin
    bool granted;
  };
  const auto answering = [](QVariant value) -> ChannelHub::MethodHandler {
    return [value](const QString&, const QVariant&) -> QCoro::Task<QVariant> { co_return value; };
  };
  const Case cases[] = {
      {"no permission gate", {}, true},
      {"granted", answering(QStringLiteral("granted")), true},
      {"denied", answering(QStringLiteral("denied")), false},
      {"restricted", answering(QStringLiteral("restricted")), false},
      {"an answer that is no status", answering(QVariant()), false},
      {"the question fails",
       [](const QString&, const QVariant&) -> QCoro::Task<QVariant> {
         throw std::runtime_error("permission service gone");
         co_return QVariant();
       },
       true},
  };
  for (const Case& c : cases) {
    for (MediaPermission p : {MediaPermission::camera, MediaPermission::screenCapture}) {
      SCOPED_TRACE(c.name);
      ChannelHub hub;
      QVariantMap asked;
      if (c.handler)
        hub.setMethodHandler(QString::fromLatin1(kPermissionsChannel),
                             [&asked, h = c.handler](const QString& method, const QVariant& args) {
                               asked = args.toMap();
                               asked.insert(QStringLiteral("method"), method);
                               return h(method, args);
                             });
      EXPECT_EQ(runTask(mediaPermissionGranted(p, hub)), c.granted);
      if (p == MediaPermission::camera) {
        int told = 0;
        EXPECT_EQ(runTask(ensureCameraPermission([&told] { ++told; }, hub)), c.granted);
        EXPECT_EQ(told, c.granted ? 0 : 1);
      }
      if (c.handler) {
        EXPECT_EQ(asked.value("method").toString(), QStringLiteral("status"));
        EXPECT_EQ(asked.value("permission").toString(),
                  p == MediaPermission::camera ? QStringLiteral("camera") : QStringLiteral("screen"));
      }
    }
  }
}
