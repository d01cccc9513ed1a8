/*
 * Answers QML's questions about the local preview straight from CallVideoState and its roster,
 * keeping no copy of its own. The corner is the exception in where it is written: setCorner hands
 * it to previewCornerProvider under the call's id, and corner reads it back through the state.
 */
#include "app/callscreen/video/call_video_preview.h"

#include "app/callscreen/video/call_video_state.h"
#include "app/callscreen/video/preview_corners.h"
#include "app/platform/media/video_frame_source.h"

namespace tarn::call::video {

namespace {
// The order must match the values 0 to 3 of PreviewCorner: corner indexes this table with the
// enum, and setCorner casts the index back.
constexpr const char* kCornerNames[] = {"topLeft", "topRight", "bottomLeft", "bottomRight"};
}

CallVideoPreview::CallVideoPreview(CallVideoState& video) : QObject(&video), video_(video) {}

QString CallVideoPreview::corner() const { return QString::fromLatin1(kCornerNames[int(video_.corner())]); }

// The corner is filed under the call id, so without one nothing is stored. A name not in the table
// changes nothing.
void CallVideoPreview::setCorner(const QString& name) {
  if (video_.callId().isEmpty()) return;
  for (int c = 0; c < 4; ++c)
    if (name == QLatin1String(kCornerNames[c]))
      video_.container().readNotifier(previewCornerProvider).setPreviewCorner(video_.callId(), PreviewCorner(c));
}

// Fullscreen conferences get 112 by 150, all other views 96 by 128. The grid uses both values to
// keep tile content clear of the preview.
double CallVideoPreview::width() const { return video_.fullscreen() && !video_.oneToOne() ? 112 : 96; }

double CallVideoPreview::height() const { return video_.fullscreen() && !video_.oneToOne() ? 150 : 128; }

QObject* CallVideoPreview::frames() const { return video_.localOn() ? video_.roster().localFrames.get() : nullptr; }

bool CallVideoPreview::hasFrames() const { return video_.localHasFrames(); }

// A front camera picture is mirrored as in a looking glass, but a shared screen is not, since its
// text would read backwards.
bool CallVideoPreview::mirror() const { return video_.roster().frontCamera && !video_.roster().screenSharing; }

bool CallVideoPreview::sharing() const { return video_.roster().screenSharing; }

QString CallVideoPreview::label() const {
  return video_.text(video_.roster().screenSharing ? QStringLiteral("app.call.video.you_sharing")
                                                   : QStringLiteral("app.call.video.you"));
}

QString CallVideoPreview::testPictureNote() const {
  return video_.localOn() && video_.roster().testPicture ? video_.text(QStringLiteral("app.call.video.test_picture"))
                                                         : QString();
}

}  // namespace tarn::call::video
