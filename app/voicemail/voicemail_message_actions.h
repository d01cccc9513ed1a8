#pragma once
// VoicemailMessageActions: what a message's menu does on the voicemail screen (state.actions in
// QML): call back, claim and release, move between folders, delete after the screen asked, the
// transcript, and the export with its "Save as". What the user is told goes through the screen's
// signals (toast, deleteAsked, transcriptReady, transcriptScreening, exportReady).
// Threading: event loop only.

#include "app/voicemail/public/voicemail.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace tarn::voicemail {

class VoicemailScreenState;

class VoicemailMessageActions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the voicemail screen")

 public:
  explicit VoicemailMessageActions(VoicemailScreenState& screen);

  // A menu choice: "call", "claim", "release", "new", "old", "saved", "transcript", "delete"
  // (which asks first: the screen's deleteAsked).
  Q_INVOKABLE void onMenu(const QString& messageId, const QString& action);
  Q_INVOKABLE void confirmDelete(const QString& messageId);
  // The "Save as" answer of an export: the file the user chose, or "" when dismissed.
  Q_INVOKABLE void saveExport(const QUrl& file);

  // `quiet`: heard while playing; no toast when it fails and the row stays in view.
  void moveTo(const VoicemailMessage& m, const QString& folder, bool quiet);

 private:
  void claimOrRelease(const VoicemailMessage& m, bool claim);
  void deleteMessage(const VoicemailMessage& m);
  void showTranscript(const VoicemailMessage& m);
  void exportMessage(const VoicemailMessage& m);
  void dial(const QString& number);

  VoicemailScreenState& screen_;
  std::optional<QByteArray> exportBytes_;  // held only while the file chooser is open
};

}  // namespace tarn::voicemail
