#pragma once
// The Drive picker of a room: it searches the user's Google Drive through the server and posts
// the chosen file into the room as a card with its link. The search runs when the picker opens
// and 400 ms after the last change of the text; a reply for an older text, or one that lands
// after the picker closed, is dropped. A pasted Drive or Docs https link that the server finds
// as exactly one file selects it. While the Google link is known to be unusable the picker
// shows the connect hint instead. A card never goes into a room that is (or may be) end-to-end
// encrypted: its name and link would reach the server in the clear.
// Threading: event loop only.

#include "app/chat/model/chat_message.h"
#include "app/chat/public/room_screen_part.h"
#include "app/chat/service/google_chat_service.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {
class ChatRoomScreen;
}

namespace tarn::chat::hub {

// The text keys of a file's kind and of who may open it (an unknown value has its own key).
QString driveKindKey(const QString& kind);
QString driveAccessKey(const QString& access);
// The text key of a failed call's problem.
QString googleProblemKey(types::GoogleProblem problem);
// An https address on the Drive or Docs web host: a pasted link to one file.
bool isDriveLink(const QString& text);
// "usable" (linked, Drive on, no reconnect needed), "unusable", or "undecided" (not read).
QString driveLinkState(const std::optional<GoogleIntegrationStatus>& status);
// The connect hint's key for a link that is not usable.
QString googleConnectHintKey(const GoogleIntegrationStatus& status);

// The texts of the card, looked up in the user's language when it is sent.
struct DriveCardTexts {
  QString open;    // the button
  QString kind;    // the file's kind
  QString access;  // who may open it, with the file's domain
};
ChatCard driveFileCard(const DriveFile& file, const DriveCardTexts& texts);

struct DriveFileRow {
  QString id;
  QString name;
  QString kindKey;
  bool selected = false;
  bool operator==(const DriveFileRow&) const = default;
};

class DriveFilePickerState : public RoomScreenPart {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(QString linkState READ linkState NOTIFY changed)
  Q_PROPERTY(bool offered READ offered NOTIFY changed)
  Q_PROPERTY(QString connectHintKey READ connectHintKey NOTIFY changed)
  Q_PROPERTY(QString installId READ installId NOTIFY changed)
  Q_PROPERTY(bool stillNotConnected READ stillNotConnected NOTIFY changed)
  Q_PROPERTY(QString problemKey READ problemKey NOTIFY changed)
  Q_PROPERTY(bool noneFound READ noneFound NOTIFY changed)
  Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
  Q_PROPERTY(QString selectedKindKey READ selectedKindKey NOTIFY changed)
  Q_PROPERTY(QString selectedAccessKey READ selectedAccessKey NOTIFY changed)
  Q_PROPERTY(QString selectedDomain READ selectedDomain NOTIFY changed)
  Q_PROPERTY(bool sending READ sending NOTIFY changed)
  Q_PROPERTY(bool canSend READ canSend NOTIFY changed)

 public:
  explicit DriveFilePickerState(QObject* parent = nullptr);

  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<DriveFileRow>& rowList() { return *rows_; }
  QString query() const { return query_; }
  void setQuery(const QString& query);
  QString linkState() const { return driveLinkState(status_); }
  // The server has the Google integration with Drive: the attach sheet offers the picker.
  bool offered() const { return status_ && status_->available && status_->drive; }
  QString connectHintKey() const;
  QString installId() const { return status_ ? status_->installId.value_or(QString()) : QString(); }
  // A check after Connect found the link still not usable.
  bool stillNotConnected() const { return stillNotConnected_; }
  // Reads the Google link again (after the user linked the account in the browser).
  Q_INVOKABLE void recheck();
  QString problemKey() const { return problemKey_; }
  bool noneFound() const { return searched_ && files_.isEmpty(); }
  QString selectedId() const { return selected_ ? selected_->id : QString(); }
  QString selectedKindKey() const { return selected_ ? driveKindKey(selected_->kind) : QString(); }
  QString selectedAccessKey() const { return selected_ ? driveAccessKey(selected_->access) : QString(); }
  QString selectedDomain() const { return selected_ ? selected_->domain.value_or(QString()) : QString(); }
  bool sending() const { return sending_; }
  bool canSend() const { return selected_.has_value() && !sending_; }

  // The picker opened: a fresh search without text, and the Google link read again.
  Q_INVOKABLE void open();
  // The picker closed: the pending search is cancelled and late replies are dropped.
  Q_INVOKABLE void close();
  Q_INVOKABLE void select(const QString& fileId);
  // Posts the selected file's card with these texts (of its kind and access, and the button).
  Q_INVOKABLE void send(const QString& openText, const QString& kindText, const QString& accessText);

 signals:
  // The card was posted; the picker closes.
  void done();

 protected:
  void followScreen() override;

 private:
  void rebuild();
  void search();
  QCoro::Task<void> readStatus(int session, bool checking = false);
  QCoro::Task<void> runSearch(int session, QString text);
  QCoro::Task<void> post(int session, DriveFile file, DriveCardTexts texts);

  std::unique_ptr<platform::KeyedListModel<DriveFileRow>> rows_;
  platform::Timer debounce_;  // the search, once the typing stops
  QList<DriveFile> files_;
  std::optional<DriveFile> selected_;
  std::optional<GoogleIntegrationStatus> status_;
  QString query_;
  QString problemKey_;
  QString clientId_;
  int session_ = 0;  // one per opening; 0 while closed
  int sessions_ = 0;
  bool searched_ = false;
  bool sending_ = false;
  bool stillNotConnected_ = false;
};

}  // namespace tarn::chat::hub
