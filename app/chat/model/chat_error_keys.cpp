#include "app/chat/model/chat_error_keys.h"

#include <array>
#include <utility>

namespace tarn::chat {

namespace {

// clang-format off
constexpr std::array<std::pair<const char16_t*, const char*>, 26> kCodeKeys{{
    {u"VELK-CHAT-DELETE-WINDOW", "app.chat_x.err_delete_window"},
    {u"VELK-CHAT-LEGAL-HOLD", "app.chat_x.err_legal_hold"},
    {u"VELK-CHAT-RETENTION-OUT-OF-POLICY", "app.chat_ret.err_out_of_policy"},
    {u"VELK-CHAT-RETENTION-LOCKED", "app.chat_ret.err_locked"},
    {u"VELK-CHAT-HOLD-INVALID", "app.chat_ret.err_hold_invalid"},
    {u"VELK-CHAT-PIN-LIMIT", "app.chat_x.err_pin_limit"},
    {u"VELK-CHAT-PINS-FULL", "app.msg3a.pins_full"},
    {u"VELK-CHAT-EDIT-WINDOW-CLOSED", "app.msg3a.edit_window_closed"},
    {u"VELK-CHAT-TEXT-TOO-LONG", "app.msg3a.text_too_long"},
    {u"VELK-CHAT-ROOM-REQUIRED", "app.chat_x.err_required"},
    {u"VELK-CHAT-SYSTEM-ROOM", "app.chat_x.err_system_room"},
    {u"VELK-CHAT-CREATE-NOT-ALLOWED", "app.chat_x.err_create_not_allowed"},
    {u"VELK-CHAT-JOIN-REQUEST-NEEDED", "app.chat_x.err_join_request_needed"},
    {u"VELK-CHAT-ROOM-ARCHIVED", "app.chat_x.err_archived"},
    {u"VELK-CHAT-MEDIA-INVALID", "app.chat_x.err_media_invalid"},
    {u"VELK-CHAT-LOCATION-INVALID", "app.chat_x.err_location_invalid"},
    {u"VELK-CHAT-NOT-ROOM-ADMIN", "app.chat_x.err_not_room_admin"},
    {u"VELK-CHAT-NOT-OWNER", "app.chat_x.err_not_owner"},
    {u"VELK-CHAT-ATTACHMENT-TOO-LARGE", "app.chat_x.err_too_large"},
    {u"VELK-CHAT-ATTACHMENT-TYPE", "app.chat_x.err_type"},
    {u"VELK-CHAT-ATTACHMENTS-UNAVAILABLE", "app.chat_x.err_attachments_unavailable"},
    {u"VELK-CHAT-E2E-OFF", "app.chat_x.err_e2e_off"},
    {u"VELK-CHAT-E2E-NOT-DIRECT", "app.chat_x.err_e2e_not_direct"},
    {u"VELK-CHAT-E2E-ALREADY-ON", "app.chat_x.err_e2e_already_on"},
    {u"VELK-CHAT-E2E-KEY-PACKAGE-MISSING", "app.chat_x.err_e2e_key_package_missing"},
    {u"VELK-CHAT-E2E-MISMATCH", "app.chat_x.err_e2e_mismatch"},
}};
// clang-format on

}  // namespace

QString chatErrorKey(const ChatError& error) {
  if (error.outdated) return QStringLiteral("app.pbxupdate.needed");
  if (error.code)
    for (const auto& [code, key] : kCodeKeys)
      if (*error.code == QStringView(code)) return QString::fromLatin1(key);
  switch (error.kind) {
    case ChatErrorKind::busy:
      return QStringLiteral("app.chat.err.busy");
    case ChatErrorKind::fileRefused:
      return QStringLiteral("app.chat_extras.file_refused");
    case ChatErrorKind::download:
      return QStringLiteral("app.chat_extras.download_failed");
    case ChatErrorKind::forbidden:
      return QStringLiteral("app.chat_x.err_forbidden");
    case ChatErrorKind::generic:
      break;
  }
  return QStringLiteral("app.chat_ctl.failed");
}

QString mediaFailureKey(const ChatError& error, FailedSendKind kind) {
  const QString key = chatErrorKey(error);
  if (error.outdated) return key;
  if (error.kind == ChatErrorKind::fileRefused && key == u"app.chat_extras.file_refused") {
    switch (kind) {
      case FailedSendKind::photo:
        return QStringLiteral("app.chat_x.err_photo_refused");
      case FailedSendKind::file:
        return key;
      case FailedSendKind::voice:
        return QStringLiteral("app.chat_x.err_voice_refused");
      case FailedSendKind::location:
        return QStringLiteral("app.chat_x.err_location_refused");
    }
  }
  if (error.kind == ChatErrorKind::generic && key == u"app.chat_ctl.failed") {
    switch (kind) {
      case FailedSendKind::photo:
        return QStringLiteral("app.chat_x.err_photo_failed");
      case FailedSendKind::file:
        return QStringLiteral("app.chat_x.err_file_failed");
      case FailedSendKind::voice:
        return QStringLiteral("app.chat_x.err_voice_failed");
      case FailedSendKind::location:
        return QStringLiteral("app.chat_x.err_location_failed");
    }
  }
  return key;
}

QString chatActionErrorKey(const ChatError& error) {
  // clang-format off
  static constexpr std::array<std::pair<const char16_t*, const char*>, 15> kActionKeys{{
      {u"VELK-CHAT-AI-OFF", "app.chat_collab.err_ai_off"},
      {u"VELK-CHAT-MENTION-ALL-FORBIDDEN", "app.chat_collab.err_mention_all"},
      {u"VELK-CHAT-URGENT-FORBIDDEN", "app.chat_collab.err_urgent"},
      {u"VELK-CHAT-CALL-NO-BRIDGE", "app.chat_collab.err_call_no_bridge"},
      {u"VELK-CHAT-CALL-NO-EXTENSION", "app.chat_collab.err_call_no_extension"},
      {u"VELK-CHAT-CALL-ENDED", "app.chat_collab.err_call_ended"},
      {u"VELK-CHAT-FORWARD-INVALID", "app.chat_collab.err_forward"},
      {u"VELK-CHAT-POLL-CLOSED", "app.chat_collab.err_poll_closed"},
      {u"VELK-CHAT-POLL-INVALID", "app.chat_collab.err_poll_invalid"},
      {u"VELK-CHAT-SCHEDULE-INVALID", "app.chat_collab.err_schedule"},
      {u"VELK-CHAT-REMINDER-INVALID", "app.chat_collab.err_reminder"},
      {u"VELK-CHAT-TASK-FAILED", "app.chat_collab.err_task_failed"},
      {u"VELK-CHAT-TASK-UNAVAILABLE", "app.chat_collab.err_task_unavailable"},
      {u"VELK-CHAT-SETTINGS-INVALID", "app.chat_collab.err_settings"},
      {u"VELK-CHAT-ANNOUNCEMENT-READ-ONLY", "app.chat_rich.not_allowed"},
  }};
  // clang-format on
  if (error.code)
    for (const auto& [code, key] : kActionKeys)
      if (*error.code == QStringView(code)) return QString::fromLatin1(key);
  return chatErrorKey(error);
}

bool isEnglishLocaleTag(const QString& tag) { return tag == u"en" || tag.startsWith(u"en-") || tag.startsWith(u"en_"); }

QString withErrorDetail(const QString& text, const ChatError& error, bool english, bool parenthesised) {
  if (error.outdated || !english || !error.detail || error.detail->isEmpty()) return text;
  return parenthesised ? text + QStringLiteral(" (") + *error.detail + QLatin1Char(')')
                       : text + QLatin1Char(' ') + *error.detail;
}

SendErrorLine sendErrorLine(const ChatError& error, FailedSendKind kind, const QString& localeTag) {
  return {error.kind, mediaFailureKey(error, kind),
          withErrorDetail(QString(), error, isEnglishLocaleTag(localeTag), true)};
}

QString roomErrorKey(const ChatError& e) {
  switch (e.kind) {
    case ChatErrorKind::busy:
      return QStringLiteral("app.chat.err.busy");
    case ChatErrorKind::forbidden:
      return QStringLiteral("app.chat.err.forbidden");
    default:
      return QStringLiteral("app.chat.err.generic");
  }
}

}  // namespace tarn::chat
