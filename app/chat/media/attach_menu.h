#pragma once
// The composer's attach sheet: which items it offers, in order, for what the room and the
// composer are now; and whether a picker's failure means that access was refused.

#include <QtCore/QList>
#include <QtCore/QString>

namespace tarn::chat::media {

struct AttachMenuInputs {
  bool driveAvailable = false;   // the Google integration is known, available, with Drive
  bool encrypted = false;        // the room is end-to-end encrypted
  bool group = false;            // the room is a group
  bool sendableText = false;     // the composer's text could be sent
  bool urgentOn = false;         // the composer's urgent toggle
  bool aiDraftsOff = false;      // a chat AI call was answered "VELK-CHAT-AI-OFF"
  bool hasMessages = false;      // the room's list is not empty
  bool onDeviceReplies = false;  // on-device AI offers reply suggestions
};

struct AttachItem {
  QString key;    // row "chat-attach-<key>"
  QString label;  // text key
  bool operator==(const AttachItem&) const = default;
};

QList<AttachItem> attachMenuItems(const AttachMenuInputs& in);
// A platform error whose message contains "denied" or "access" (any case).
bool isMediaAccessDenied(const QString& message);
// File-picker name filters of the gallery item: photos and videos.
QStringList galleryNameFilters();

}  // namespace tarn::chat::media
