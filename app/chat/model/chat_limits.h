#pragma once
// What chat allows on this server: the administrator's controls, the user's media limits, and
// the effective limits the composers and pickers use. The effective limits never fail: the
// limits reply, else the controls with defaults, else the defaults.

#include "app/core/records/record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::chat {

#define TARN_CHAT_CONTROLS(F)                                            \
  F(std::optional<bool>, e2eEnabled, "e2e_enabled")                      \
  F(bool, linkPreviews, "link_previews")                                 \
  F(std::optional<bool>, liveLocation, "live_location")                  \
  F(std::optional<qint64>, maxVideoMb, "max_video_mb")                   \
  F(QString, mentionAll, "mention_all")                                  \
  F(bool, readReceipts, "read_receipts")                                 \
  F(std::optional<bool>, styleProfilesEnabled, "style_profiles_enabled") \
  F(QString, urgent, "urgent")                                           \
  F(std::optional<qint64>, version, "version")                           \
  F(std::optional<qint64>, videoNoteMaxMb, "video_note_max_mb")          \
  F(std::optional<qint64>, videoNoteMaxSeconds, "video_note_max_seconds")
struct ChatControls {
  TARN_RECORD(ChatControls, TARN_CHAT_CONTROLS)
  TARN_RECORD_JSON(ChatControls)
};

#define TARN_CHAT_LIMITS(F)                            \
  F(bool, e2eEnabled, "e2e_enabled")                   \
  F(bool, liveLocation, "live_location")               \
  F(qint64, maxVideoBytes, "max_video_bytes")          \
  F(qint64, maxVideoMb, "max_video_mb")                \
  F(qint64, videoNoteMaxBytes, "video_note_max_bytes") \
  F(qint64, videoNoteMaxMb, "video_note_max_mb")       \
  F(qint64, videoNoteMaxSeconds, "video_note_max_seconds")
struct ChatLimits {
  TARN_RECORD(ChatLimits, TARN_CHAT_LIMITS)
  TARN_RECORD_JSON(ChatLimits)
};

struct ChatMediaLimits {
  qint64 maxVideoMb = 100;
  qint64 videoNoteMaxMb = 20;
  qint64 videoNoteMaxSeconds = 60;
  bool liveLocation = true;
  std::optional<qint64> maxVideoBytes;
  std::optional<qint64> videoNoteMaxBytes;
  std::optional<bool> e2eEnabled;

  static ChatMediaLimits fromLimits(const ChatLimits& l);
  static ChatMediaLimits fromControls(const ChatControls& c);
  bool operator==(const ChatMediaLimits&) const = default;
};

// Asks for the limits, then the controls; any failure of one (HTTP, a missing route, a reply
// that does not decode) moves on to the next.
QCoro::Task<ChatMediaLimits> resolveMediaLimits(std::function<QCoro::Task<ChatLimits>()> limits,
                                                std::function<QCoro::Task<ChatControls>()> controls);

}  // namespace tarn::chat
