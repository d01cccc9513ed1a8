#pragma once
// The files received in a team-inbox conversation (its screen's `files`): an attachment opened
// (small text in the app's reader, anything else handed to the system from the screen's private
// folder, a file that can run kept instead), a picture fetched once to show in place, a voice
// clip played, a long message read whole, and the video viewer's bytes.
// Threading: event loop only.

#include "app/inbox/team/inbox_records.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QTemporaryDir;

namespace tarn::chat {
class VoicePlayer;
}

namespace tarn::inbox {

class InboxConversationScreenState;

// A text document (by the chat's file kinds) of at most 1 MiB, as the in-app viewer shows it:
// UTF-8 with malformed bytes replaced; none for anything else.
std::optional<QString> inAppDocumentText(const QString& name, const QString& contentType, const QByteArray& bytes);
// What the user reads when a received file that can run was kept instead of opened: the key of
// the toast and its arguments (the file's name and where it went); none for a file that opens.
struct KeptFileNotice {
  QString key;
  QVariantMap args;
};
// Keeps a file that can run (never handed to the desktop's opener); none when it opens as usual.
// The one check before the inbox and MMS give a received file to the system.
std::optional<KeptFileNotice> keepIfRunnable(const QString& name, const QByteArray& bytes);

class InboxFilesState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a part of InboxConversationScreenState")
  Q_PROPERTY(QString activeClipId READ activeClipId NOTIFY changed)
  Q_PROPERTY(bool clipLoading READ clipLoading NOTIFY changed)
  // The text document open in the app's viewer ("" title: none).
  Q_PROPERTY(QString documentTitle READ documentTitle NOTIFY documentChanged)
  Q_PROPERTY(QString documentText READ documentText NOTIFY documentChanged)
  // The document in pieces, for a list that lays out only those in view.
  Q_PROPERTY(QStringList documentPieces READ documentPieces NOTIFY documentChanged)

 public:
  explicit InboxFilesState(InboxConversationScreenState& screen);
  ~InboxFilesState() override;

  Q_INVOKABLE void openAttachment(const QString& messageId);
  // Hands a file of fileShared to the desktop's opener.
  Q_INVOKABLE void openShared(const QUrl& file) const;
  Q_INVOKABLE void toggleClip(const QString& messageId);
  Q_INVOKABLE void closeDocument();
  // A message's whole body in the document reader.
  Q_INVOKABLE void showWholeBody(const QString& messageId);
  // An image message's picture: fetched once into the screen's private folder; its file URL
  // (empty while it loads or after it failed; `imagesChanged` tells when one arrives).
  Q_INVOKABLE void loadImage(const QString& messageId);
  Q_INVOKABLE QUrl imageOf(const QString& messageId) const { return images_.value(messageId); }

  // The screen ended: the clip stops, the pictures and the private folder go.
  void stop();
  QString activeClipId() const { return activeClipId_.value_or(QString()); }
  bool clipLoading() const { return clipLoading_; }
  QString documentTitle() const { return documentTitle_; }
  QString documentText() const { return documentText_; }
  QStringList documentPieces() const { return documentPieces_; }
  // For the video viewer: a message's media bytes, and their hand-over to the system under the
  // attachment's name (else `fallbackName`).
  QCoro::Task<QByteArray> mediaBytes(QString messageId) const;
  void shareMedia(const QString& messageId, const QByteArray& bytes, const QString& fallbackName);

 signals:
  void changed();
  // A downloaded file written into the screen's private folder, for the system to open.
  void fileShared(const QUrl& file);
  void imagesChanged();
  void documentChanged();

 private:
  QCoro::Task<void> runOpen(QString messageId);
  QCoro::Task<void> runClip(QString messageId);
  QCoro::Task<void> runImage(QString messageId);
  void showDocument(const QString& title, const QString& text);
  void shareBytes(const QString& name, const QByteArray& bytes);
  // Writes bytes under a random name (with the name's plain extension) into the private folder.
  std::optional<QString> writePrivate(const QString& name, const QByteArray& bytes);

  InboxConversationScreenState& screen_;
  QString documentTitle_, documentText_;
  QStringList documentPieces_;
  QHash<QString, QUrl> images_;
  QSet<QString> imagesAsked_;
  std::optional<QString> activeClipId_;
  bool clipLoading_ = false;
  std::unique_ptr<chat::VoicePlayer> player_;
  std::unique_ptr<QTemporaryDir> shareDir_;
};

}  // namespace tarn::inbox
