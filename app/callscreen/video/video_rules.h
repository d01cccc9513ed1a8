#pragma once
// The rules of a call's video views, as plain functions: whether video is offered for a call,
// which remote participants get a tile, the grid's layout and rows, tile labels, where the
// corner preview rests and which tile it covers. The views and their state object only apply
// them. No Qt Quick here, so the rules are tested as tables.

#include "app/call/media/call_info.h"
#include "app/call/media/conference_room.h"
#include "app/call/media/media_session.h"

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::call::video {

enum class PreviewCorner { topLeft, topRight, bottomLeft, bottomRight };
QString previewCornerName(PreviewCorner corner);

using call::ConferenceRoom;
using call::RoomMember;

struct Colleague {
  QString extension;
  QString mobile;
};

QString dialTargetDigits(const QString& number);
bool isInternalNumber(const QString& number, const QList<Colleague>& colleagues);

// The participants that get a tile: the roster's, plus the room's other members without media
// (none at all for a two-party room without media participants).
QList<VideoParticipant> remoteVideoParticipants(const VideoRoster& roster, const std::optional<ConferenceRoom>& room);

// The participant video the minimised call's card shows: the first that presents, else the room's
// current speaker when that is not the user and has a video, else the first; none without any.
std::optional<VideoParticipant> overlayMainVideo(const QList<VideoParticipant>& participants,
                                                 const std::optional<ConferenceRoom>& room);

struct VideoOffer {
  bool inConference = false;  // the call is among the conference calls of the call features
  std::optional<ConferenceRoom> room;
  QList<Colleague> colleagues;
};
bool callVideoPossible(const CallInfo& call, const VideoRoster& roster, const VideoOffer& offer);

enum class VideoGridMode { single, grid, spotlight };
QString videoGridModeName(VideoGridMode mode);

struct GridLayout {
  VideoGridMode mode = VideoGridMode::single;
  QString focus;       // spotlight only
  QStringList others;  // spotlight only, in participant order
  bool operator==(const GridLayout&) const = default;
};

struct GridEntry {
  QString id;
  bool presenting = false;
};
GridLayout chooseGridLayout(const QList<GridEntry>& participants, const std::optional<QString>& pinned,
                            const std::optional<QString>& speaker);
// Tiles per row for the even grid (2 to 4 participants).
QList<int> gridRows(int count, bool landscape);

// Where each tile of the grid goes inside an area, and which tile the corner preview covers.
struct TilePlace {
  QString id;
  QRectF rect;
  bool focus = false;
};
struct GridPlan {
  GridLayout layout;
  QList<TilePlace> tiles;  // in participant order
  QString underPreview;    // "" when none
  double extraRight = 0;   // what the strip adds to the preview's insets
  double extraBottom = 0;
};
GridPlan planGrid(const QList<GridEntry>& participants, const std::optional<QString>& pinned,
                  const std::optional<QString>& speaker, double width, double height, PreviewCorner corner,
                  bool hasPreview);

// The side of a tile its badges keep clear of the preview covering it.
struct Reserve {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Reserve&) const = default;
};
Reserve previewAvoidance(double w, double h, std::optional<PreviewCorner> corner, double pw, double ph);

// A tile's label: the member's name, else the fallback name, else the member's number, else
// "Participant n" (index from 0).
struct TileNaming {
  const RoomMember* member = nullptr;
  QString fallbackName;
};
QString tileLabel(const TileNaming& naming, const QString& participantN);

}  // namespace tarn::call::video
