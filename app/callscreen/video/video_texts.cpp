/*
 * Holds the English wording of the video views in one table, built on the first call and kept
 * until the program ends.
 */
#include "app/callscreen/video/video_texts.h"

namespace tarn::call::video {

// The reference stays valid between calls because the table is a function-local static, whose
// first construction C++ also guards against concurrent callers. Keys must match the lookups
// letter for letter, and a key entered twice would silently keep its later text. The {name} parts
// are placeholders, so they have to survive any rewording.
const QHash<QString, QString>& videoTexts() {
  static const QHash<QString, QString> texts{
      {QStringLiteral("app.call.video.sharing_you"), QStringLiteral("You are sharing your screen with {name}")},
      {QStringLiteral("app.call.video.sharing_remote"), QStringLiteral("{name} is sharing their screen")},
      {QStringLiteral("app.call.video.switch_camera"), QStringLiteral("Switch camera")},
      {QStringLiteral("app.call.video.share_screen"), QStringLiteral("Share screen")},
      {QStringLiteral("app.call.video.remote_starting"), QStringLiteral("Video is starting")},
      {QStringLiteral("app.call.video.waiting"), QStringLiteral("Camera is off")},
      {QStringLiteral("app.call.video.paused"), QStringLiteral("Video paused")},
      {QStringLiteral("app.call.video.choose_source"), QStringLiteral("Choose what to share")},
      {QStringLiteral("app.call.video.share_screens_tab"), QStringLiteral("Screens")},
      {QStringLiteral("app.call.video.share_windows_tab"), QStringLiteral("Windows")},
      {QStringLiteral("app.call.video.share_confirm"), QStringLiteral("Share")},
      {QStringLiteral("app.call.video.share_cancelled"), QStringLiteral("Screen sharing was cancelled")},
      {QStringLiteral("app.call.video.share_no_portal"),
       QStringLiteral("This desktop offers no way to share the screen")},
      {QStringLiteral("app.call.video.test_picture"), QStringLiteral("No camera found: sending a test picture")},
  };
  return texts;
}

}  // namespace tarn::call::video
