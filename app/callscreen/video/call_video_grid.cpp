/*
 * Turns the conference roster into placed tiles for QML and picks the video for the minimised
 * card. follow stores the participants, and rebuild then plans the layout from them, the pin, the
 * reported area and the preview's corner, and fills the tile model. The layout getters read the
 * plan of the last rebuild, so a new roster shows in the tiles only once rebuild has run after
 * follow. A tap changes the pin and rebuilds at once.
 */
#include "app/callscreen/video/call_video_grid.h"

#include "app/callscreen/call_ui_texts.h"
#include "app/callscreen/video/call_video_state.h"
#include "app/platform/media/video_frame_source.h"

#include <algorithm>

namespace tarn::call::video {

// Rows are keyed by participant id. The fields focus, x, y, width and height go out as focusTile,
// tileX, tileY, tileWidth and tileHeight, since the plain names are already properties of a QML
// Item; delegates must use the role names.
CallVideoGrid::CallVideoGrid(CallVideoState& video)
    : QObject(&video),
      video_(video),
      tiles_([](const VideoTileRow& r) { return r.key; },
             {platform::listRole("rowKey", &VideoTileRow::key),
              platform::listRole("frames", &VideoTileRow::frames),
              platform::listRole("label", &VideoTileRow::label),
              platform::listRole("spoken", &VideoTileRow::spoken),
              platform::listRole("hint", &VideoTileRow::hint),
              platform::listRole("muted", &VideoTileRow::muted),
              platform::listRole("speaking", &VideoTileRow::speaking),
              platform::listRole("pinned", &VideoTileRow::pinned),
              platform::listRole("cameraOff", &VideoTileRow::cameraOff),
              platform::listRole("presenting", &VideoTileRow::presenting),
              platform::listRole("focusTile", &VideoTileRow::focus),
              platform::listRole("underPreview", &VideoTileRow::underPreview),
              platform::listRole("tileX", &VideoTileRow::x),
              platform::listRole("tileY", &VideoTileRow::y),
              platform::listRole("tileWidth", &VideoTileRow::width),
              platform::listRole("tileHeight", &VideoTileRow::height),
              platform::listRole("reserveLeft", &VideoTileRow::reserveLeft),
              platform::listRole("reserveTop", &VideoTileRow::reserveTop),
              platform::listRole("reserveRight", &VideoTileRow::reserveRight),
              platform::listRole("reserveBottom", &VideoTileRow::reserveBottom),
              platform::listRole("avatarSize", &VideoTileRow::avatarSize),
              platform::listRole("showPlaceholderName", &VideoTileRow::showPlaceholderName),
              platform::listRole("user", &VideoTileRow::user),
              platform::listRole("number", &VideoTileRow::number)}) {}

void CallVideoGrid::follow(const VideoRoster& roster) {
  participants_ = remoteVideoParticipants(roster, roster.room);
  overlayMain_ = overlayMainVideo(roster.participants, roster.room);
  // Counts roster.participants itself, not participants_, so the "+N" of the card can differ from
  // the number of tiles.
  rosterCount_ = roster.participants.size();
}

void CallVideoGrid::rebuild() {
  QList<GridEntry> entries;
  for (const VideoParticipant& p : participants_) entries << GridEntry{p.participantId, p.presenting};
  const PreviewCorner corner = video_.corner();
  // A negative area size is raised to 0 before planning. The plan comes first because the rows
  // below look up their places in it by participant id.
  plan_ = planGrid(entries, pinned_, std::nullopt, std::max(0.0, video_.areaWidth()),
                   std::max(0.0, video_.areaHeight()), corner, video_.localPreviewShown());
  QList<VideoTileRow> rows;
  const ui::CallUiTexts texts(ui::appCatalogue());
  for (int i = 0; i < participants_.size(); ++i) {
    const VideoParticipant& p = participants_[i];
    VideoTileRow row;
    row.key = p.participantId;
    row.frames = p.stream ? p.stream->frames.get() : nullptr;
    // n is the position in the list, starting at 1, not a fixed number of the participant. When
    // the first of three leaves, the second is passed as 1 instead of 2.
    row.label = tileLabel(TileNaming{},
                          texts.text(QStringLiteral("app.call.video.participant_n"), {{QStringLiteral("n"), i + 1}}));
    row.presenting = p.presenting;
    // A lone tile is not marked as pinned, but pinned_ is kept, so the mark returns when a second
    // participant joins, unless the pin was cleared before.
    row.pinned = pinned_ && *pinned_ == p.participantId && participants_.size() >= 2;
    const auto* frames = p.stream ? p.stream->frames.get() : nullptr;
    const bool live = frames && frames->frames() > 0 && !row.cameraOff;
    // Presenting is tested first and wins over the live and camera-off texts. A participant whose
    // stream has delivered no frame yet is spoken as camera off.
    QString spoken = texts.text(p.presenting ? QStringLiteral("app.call.video.tile_sharing")
                                : live       ? QStringLiteral("app.call.video.tile_live")
                                             : QStringLiteral("app.call.video.tile_camera_off"),
                                {{QStringLiteral("name"), row.label}});
    if (row.muted)
      spoken = texts.text(QStringLiteral("app.call.video.tile_muted"), {{QStringLiteral("label"), spoken}});
    if (row.speaking)
      spoken = texts.text(QStringLiteral("app.call.video.tile_speaking"), {{QStringLiteral("label"), spoken}});
    // The text so far goes in as the label, so the pinned wording is put around it and does not
    // replace it.
    if (row.pinned)
      spoken = texts.text(QStringLiteral("app.call.video.tile_pinned"), {{QStringLiteral("label"), spoken}});
    row.spoken = spoken;
    // With a single tile the hint stays empty, in step with tapTile, which ignores taps under two
    // participants.
    if (participants_.size() >= 2)
      row.hint = texts.text(row.pinned ? QStringLiteral("app.call.video.unpin_hint")
                                       : QStringLiteral("app.call.video.pin_hint"));
    // A participant without a place in the plan keeps the row's defaults: position and size 0, no
    // focus.
    for (const TilePlace& place : plan_.tiles)
      if (place.id == p.participantId) {
        row.x = place.rect.x();
        row.y = place.rect.y();
        row.width = place.rect.width();
        row.height = place.rect.height();
        row.focus = place.focus;
      }
    row.underPreview = plan_.underPreview == p.participantId;
    if (row.underPreview) {
      // Only the tile under the preview gets reserves; the others stay at 0. The size is read from
      // the preview object, which makes it larger in a fullscreen conference, so such a switch
      // needs another rebuild.
      const Reserve r =
          previewAvoidance(row.width, row.height, corner, video_.preview()->width(), video_.preview()->height());
      row.reserveLeft = r.left;
      row.reserveTop = r.top;
      row.reserveRight = r.right;
      row.reserveBottom = r.bottom;
    }
    const double shorter = std::min(row.width, row.height);
    // 40% of the shorter side, held between 24 and 56, or 96 for the focus tile. A 100 by 200 tile
    // gets 40; with a shorter side of 300 the 120 is cut to 96 or 56.
    row.avatarSize = int(std::clamp(0.4 * shorter, 24.0, row.focus ? 96.0 : 56.0));
    row.showPlaceholderName = row.focus && row.height >= 200;
    rows << row;
  }
  tiles_.setItems(rows);
  emit changed();
}

QObject* CallVideoGrid::overlayFrames() const {
  return overlayMain_ && overlayMain_->stream ? overlayMain_->stream->frames.get() : nullptr;
}

QString CallVideoGrid::overlayOthers() const {
  // The one shown on the card is taken off: four in the roster give "+3", and one gives "".
  return rosterCount_ >= 2 ? QStringLiteral("+%1").arg(rosterCount_ - 1) : QString();
}

QString CallVideoGrid::gridMode() const {
  switch (plan_.layout.mode) {
    case VideoGridMode::single:
      return QStringLiteral("single");
    case VideoGridMode::grid:
      return QStringLiteral("grid");
    case VideoGridMode::spotlight:
      return QStringLiteral("spotlight");
  }
  return {};
}

QString CallVideoGrid::gridLabel() const {
  return video_.text(QStringLiteral("app.call.video.grid_label"),
                     {{QStringLiteral("count"), int(participants_.size())}});
}

void CallVideoGrid::tapTile(const QString& participantId) {
  if (participants_.size() < 2) return;
  // An unset pin equals no id, so the first tap pins. With A pinned, a tap on B moves the pin to
  // B, and a second tap on B clears it.
  if (pinned_ == participantId)
    pinned_.reset();
  else
    pinned_ = participantId;
  rebuild();
}

}  // namespace tarn::call::video
