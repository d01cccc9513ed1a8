/*
 * Holds what the user enters for a new group and announces edits through the sheet's changed
 * signal, which comes back through redraw(); QML's strings are mapped to enums here, and unknown
 * ones fall back to everyone or invited.
 */
#include "app/chat/hub/new_group_details.h"

#include "app/chat/hub/new_conversation_state.h"

namespace tarn::chat::hub {

NewGroupDetails::NewGroupDetails(NewConversationState& sheet) : QObject(&sheet), sheet_(sheet) {}

void NewGroupDetails::setName(const QString& n) {
  if (n == name_) return;
  name_ = n;
  emit sheet_.changed();
}

void NewGroupDetails::setDescription(const QString& d) {
  if (d == description_) return;
  description_ = d;
  emit sheet_.changed();
}

void NewGroupDetails::setPostChoice(const QString& c) {
  post_ = c == u"admins" ? PostChoice::admins : PostChoice::everyone;
  emit sheet_.changed();
}

QString NewGroupDetails::joinChoice() const {
  switch (join_) {
    case JoinChoice::ask:
      return QStringLiteral("ask");
    case JoinChoice::company:
      return QStringLiteral("company");
    case JoinChoice::invited:
      break;
  }
  return QStringLiteral("invited");
}

void NewGroupDetails::setJoinChoice(const QString& c) {
  join_ = c == u"ask" ? JoinChoice::ask : c == u"company" ? JoinChoice::company : JoinChoice::invited;
  emit sheet_.changed();
}

void NewGroupDetails::toggleAdvanced() {
  advancedOpen_ = !advancedOpen_;
  emit sheet_.changed();
}

// Builds the data address anew on each read. Base64 turns every 3 bytes into 4 characters, so a
// 300,000-byte photo gives about 400,000 characters after the prefix.
QString NewGroupDetails::photo() const {
  if (photo_.isEmpty()) return {};
  return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(photo_.toBase64());
}

void NewGroupDetails::setPhoto(const QByteArray& jpeg) {
  if (jpeg.isEmpty() || jpeg == photo_) return;
  photo_ = jpeg;
  emit sheet_.changed();
}

}  // namespace tarn::chat::hub
