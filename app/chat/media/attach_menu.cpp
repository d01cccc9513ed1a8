/*
 * Works out what the composer's attach sheet offers, from plain values alone, beside two small
 * helpers for the gallery's picker. Nothing here keeps state, so the caller asks again when an
 * input changes.
 */
#include "app/chat/media/attach_menu.h"

#include <QtCore/QStringList>

namespace tarn::chat::media {

// The order of the appends is the order shown. An encrypted room with the other inputs at their
// defaults gives gallery, file, location, urgent, ai-draft.
QList<AttachItem> attachMenuItems(const AttachMenuInputs& in) {
  QList<AttachItem> items{{QStringLiteral("gallery"), QStringLiteral("app.chat_x.photo_video")},
                          {QStringLiteral("file"), QStringLiteral("app.chat_x.file")}};
  if (in.driveAvailable) items.append({QStringLiteral("drive"), QStringLiteral("app.chat_google.drive")});
  items.append({QStringLiteral("location"), QStringLiteral("app.chat_x.location")});
  if (!in.encrypted) items.append({QStringLiteral("contact"), QStringLiteral("app.chat_share.menu")});
  if (in.group) items.append({QStringLiteral("poll"), QStringLiteral("app.chat_collab.poll_new")});
  if (in.sendableText) items.append({QStringLiteral("later"), QStringLiteral("app.chat_collab.send_later")});
  items.append({QStringLiteral("urgent"), in.urgentOn ? QStringLiteral("app.chat_collab.urgent_off")
                                                      : QStringLiteral("app.chat_collab.urgent_mark")});
  if (!in.aiDraftsOff) items.append({QStringLiteral("ai-draft"), QStringLiteral("app.chat_collab.ai_draft")});
  if (in.hasMessages && in.onDeviceReplies)
    items.append({QStringLiteral("ai-replies"), QStringLiteral("app.ondevice_ai.replies")});
  return items;
}

bool isMediaAccessDenied(const QString& message) {
  return message.contains(QLatin1String("denied"), Qt::CaseInsensitive) ||
         message.contains(QLatin1String("access"), Qt::CaseInsensitive);
}

// Both cases are listed so that IMG_1.JPG also matches where a picker compares names
// case-sensitively; there, a mixed ending such as .Jpg does not.
QStringList galleryNameFilters() {
  return {
      QStringLiteral("Photos and videos (*.jpg *.jpeg *.png *.gif *.webp *.heic *.heif *.mp4 *.mov *.m4v *.webm "
                     "*.JPG *.JPEG *.PNG *.GIF *.WEBP *.HEIC *.HEIF *.MP4 *.MOV *.M4V *.WEBM)")};
}

}  // namespace tarn::chat::media
