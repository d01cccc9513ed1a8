#pragma once
// Events the host's call and notification integration sends, one map per event on its event
// channel, decoded into immutable values. fromMap gives none for a map that lacks a required key;
// a value of the wrong type counts as absent. Text forms leave out personal data: numbers,
// reply texts, push data, file paths and names of shared content.

#include "app/types/enums/text_form.h"
#include "app/types/enums/value_record.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>
#include <vector>

namespace tarn::notify {

using types::SecretText;

// The host's new push token.
struct PushTokenRefreshed {
  SecretText token;

  static std::optional<PushTokenRefreshed> fromMap(const QVariantMap& map);
  QString toString() const;  // "PushTokenRefreshed(<redacted>)"
  auto fields() const { return std::tie(token); }
  TARN_VALUE_RECORD(PushTokenRefreshed)
};

// A call announced by push before its INVITE arrives.
struct IncomingCallPush {
  QString callId;  // the host's id of the call
  std::optional<QString> number;
  QString pushId;                     // "" when the push has none
  std::optional<SecretText> receipt;  // sent back to confirm delivery
  std::optional<QString> deviceId;
  std::optional<QString> dropped;  // the host's reason for not ringing

  static std::optional<IncomingCallPush> fromMap(const QVariantMap& map);
  QString toString() const;  // "IncomingCallPush(<call id>)"
  auto fields() const { return std::tie(callId, number, pushId, receipt, deviceId, dropped); }
  TARN_VALUE_RECORD(IncomingCallPush)
};

struct NotificationOpened {
  QString kind;
  QString conversationId;

  static std::optional<NotificationOpened> fromMap(const QVariantMap& map);
  QString toString() const;  // "NotificationOpened(sms)"
  auto fields() const { return std::tie(kind, conversationId); }
  TARN_VALUE_RECORD(NotificationOpened)
};

// An inline reply typed into a notification.
struct NotificationReplied {
  QString kind;
  QString conversationId;
  QString text;
  QString replyId;

  static std::optional<NotificationReplied> fromMap(const QVariantMap& map);
  QString toString() const;  // "NotificationReplied(sms, <reply id>)"
  auto fields() const { return std::tie(kind, conversationId, text, replyId); }
  TARN_VALUE_RECORD(NotificationReplied)
};

struct NotificationMarkRead {
  QString kind;
  QString conversationId;

  static std::optional<NotificationMarkRead> fromMap(const QVariantMap& map);
  QString toString() const;  // "NotificationMarkRead(chat)"
  auto fields() const { return std::tie(kind, conversationId); }
  TARN_VALUE_RECORD(NotificationMarkRead)
};

// One file handed over by the host's share target.
struct SharedFile {
  QString path;
  QString name;
  QString mime;  // "" when the host gave none

  // None unless "path" and "name" are texts.
  static std::optional<SharedFile> fromMap(const QVariantMap& map);
  QString toString() const;  // "SharedFile(<name>)"
  auto fields() const { return std::tie(path, name, mime); }
  TARN_VALUE_RECORD(SharedFile)
};

// Content shared into the application: a text, files, or both.
struct ShareReceived {
  std::optional<QString> text;
  std::vector<SharedFile> files;
  std::optional<QString> room;
  qint64 dropped = 0;  // files the host left out

  // None when the text is absent or empty and no file entry is valid; invalid entries are skipped.
  static std::optional<ShareReceived> fromMap(const QVariantMap& map);
  QString toString() const;  // "ShareReceived(2 files)"
  auto fields() const { return std::tie(text, files, room, dropped); }
  TARN_VALUE_RECORD(ShareReceived)
};

// The host asks to dial a number.
struct NativeDialRequest {
  QString number;

  static std::optional<NativeDialRequest> fromMap(const QVariantMap& map);
  QString toString() const;  // "NativeDialRequest()"
  auto fields() const { return std::tie(number); }
  TARN_VALUE_RECORD(NativeDialRequest)
};

// The host asks to write a message to a number.
struct NativeMessageRequest {
  QString number;

  static std::optional<NativeMessageRequest> fromMap(const QVariantMap& map);
  QString toString() const;  // "NativeMessageRequest()"
  auto fields() const { return std::tie(number); }
  TARN_VALUE_RECORD(NativeMessageRequest)
};

// A call control pressed on a paired watch.
struct WatchCallControl {
  QString action;
  QString ref;
  std::optional<QString> target;
  std::optional<QString> digits;

  static std::optional<WatchCallControl> fromMap(const QVariantMap& map);
  QString toString() const;  // "WatchCallControl(hangup)"
  auto fields() const { return std::tie(action, ref, target, digits); }
  TARN_VALUE_RECORD(WatchCallControl)
};

}  // namespace tarn::notify
