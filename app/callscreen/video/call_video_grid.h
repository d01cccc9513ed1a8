#pragma once
// CallVideoGrid: the conference's participant videos of one call's video views (state.grid in
// QML): the grid's tiles with their places for the area the view reports, the pinned tile, and
// the minimised call's card (the participant video it shows and "+N" for the others).
// Threading: event loop only.

#include "app/callscreen/video/video_rules.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>

#include <optional>

namespace tarn::call::video {

class CallVideoState;

// One tile of the grid, placed in the area.
struct VideoTileRow {
  QString key;  // participant id
  QObject* frames = nullptr;
  QString label;
  QString spoken;
  QString hint;
  bool muted = false, speaking = false, pinned = false, cameraOff = false, presenting = false, focus = false;
  bool underPreview = false;
  double x = 0, y = 0, width = 0, height = 0;
  double reserveLeft = 0, reserveTop = 0, reserveRight = 0, reserveBottom = 0;
  int avatarSize = 56;
  bool showPlaceholderName = false;
  QString user, number;
  bool operator==(const VideoTileRow&) const = default;
};

class CallVideoGrid : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the call's video views")
  Q_PROPERTY(QObject* tiles READ tilesObject CONSTANT)
  Q_PROPERTY(QString gridMode READ gridMode NOTIFY changed)
  Q_PROPERTY(QString gridLabel READ gridLabel NOTIFY changed)
  Q_PROPERTY(double stripRight READ stripRight NOTIFY changed)
  Q_PROPERTY(double stripBottom READ stripBottom NOTIFY changed)
  // The minimised call's card in a conference: the participant video it shows (null when none:
  // the two-party layout), whether that one presents, and "+N" for the others ("" under two).
  Q_PROPERTY(QObject* overlayFrames READ overlayFrames NOTIFY changed)
  Q_PROPERTY(bool overlayPresenting READ overlayPresenting NOTIFY changed)
  Q_PROPERTY(QString overlayOthers READ overlayOthers NOTIFY changed)

 public:
  explicit CallVideoGrid(CallVideoState& video);

  QObject* tilesObject() { return &tiles_; }
  QString gridMode() const;
  QString gridLabel() const;
  double stripRight() const { return plan_.extraRight; }
  double stripBottom() const { return plan_.extraBottom; }
  QObject* overlayFrames() const;
  bool overlayPresenting() const { return overlayMain_ && overlayMain_->presenting; }
  QString overlayOthers() const;

  // A tap pins the tile, a tap on the pinned one unpins it (with two or more tiles).
  Q_INVOKABLE void tapTile(const QString& participantId);

  // The call's roster was read again: its participants and the card's video follow it.
  void follow(const VideoRoster& roster);
  // Places the tiles for the area, the preview and the pin.
  void rebuild();
  // Another call is shown: its pin starts afresh.
  void unpin() { pinned_.reset(); }
  bool empty() const { return participants_.isEmpty(); }

 signals:
  void changed();

 private:
  CallVideoState& video_;
  QList<VideoParticipant> participants_;
  qsizetype rosterCount_ = 0;
  std::optional<VideoParticipant> overlayMain_;
  std::optional<QString> pinned_;
  GridPlan plan_;
  platform::KeyedListModel<VideoTileRow> tiles_;
};

}  // namespace tarn::call::video
