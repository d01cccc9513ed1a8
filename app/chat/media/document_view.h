#pragma once
// DocumentViewState: a file of a message opened from its card. A text document of at most
// 1 MiB is read in the app (UTF-8, malformed bytes shown as replacement characters); any other
// file is saved into the user's Downloads folder (the desktop's stand-in for "open with"),
// under its name made safe. The bytes come through the account's media cache.
// DocumentMenuState: the More menu of a document (open in the app, open with, save to Drive).
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/state/view_model.h"

#include "app/chat/service/google_chat_service.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat::media {

inline constexpr qint64 kMaxInAppTextBytes = 1'048'576;

// Whether a file opens as text in the app: a text kind of at most 1 MiB.
bool opensAsText(const QString& fileName, const QString& contentType, qint64 sizeBytes);

class DocumentViewState : public platform::ViewModel {
  Q_OBJECT
  // "", "loading", "text", "saved", "failed".
  Q_PROPERTY(QString state READ state NOTIFY changed)
  Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString savedPath READ savedPath NOTIFY changed)
 public:
  explicit DocumentViewState(QObject* parent = nullptr);
  ~DocumentViewState() override;

  QString state() const { return state_; }
  QString fileName() const { return fileName_; }
  QString text() const { return text_; }
  QString savedPath() const { return savedPath_; }

  Q_INVOKABLE void open(const QString& attachmentId, const QString& fileName, const QString& contentType,
                        qint64 sizeBytes);
  // Saves the file into Downloads whatever its kind (the desktop's "open with").
  Q_INVOKABLE void openElsewhere(const QString& attachmentId, const QString& fileName, qint64 sizeBytes);
  void setSaveFolder(const QString& folder) { saveFolder_ = folder; }

 signals:
  void changed();

 private:
  void begin(const QString& attachmentId, const QString& fileName, qint64 sizeBytes, bool asText);
  QCoro::Task<void> run(QString attachmentId, qint64 sizeBytes, bool asText);

  platform::Lifetime lifetime_;
  QString state_;
  QString fileName_;
  QString text_;
  QString savedPath_;
  QString saveFolder_;
};

// The entries of a document's More menu, in order: "open" (in the app) unless hidden, "with"
// (another program), "drive" only while the account's Google link is available, connected
// (not waiting for a reconnection) and has Drive.
QStringList documentMenuEntries(bool hideOpen, std::optional<GoogleIntegrationStatus> google);

// A document's More menu: `load` reads the Google link (a failure leaves Drive out) and names
// the `entries`; `saveToDrive` copies the attachment into the user's Drive, the outcome a
// `toast` (a connection problem asks for a reconnection and reads the link again).
class DocumentMenuState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QStringList entries READ entries NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
 public:
  explicit DocumentMenuState(QObject* parent = nullptr);
  ~DocumentMenuState() override;

  QStringList entries() const { return entries_; }
  bool saving() const { return saving_; }

  Q_INVOKABLE void load(bool hideOpen);
  Q_INVOKABLE void saveToDrive(const QString& attachmentId);

 signals:
  void changed();
  void toast(const QString& key);

 private:
  QCoro::Task<void> readGoogle(bool hideOpen);
  QCoro::Task<void> runSave(QString attachmentId);

  platform::Lifetime lifetime_;
  QStringList entries_;
  bool hideOpen_ = false;
  bool saving_ = false;
};

}  // namespace tarn::chat::media
