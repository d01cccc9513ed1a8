#pragma once
// ShareContactSheetState: the sheet that shares a colleague or an entry of the computer's address
// book into the room of `screen` (a ChatRoomScreen) as a contact card. Colleagues come from the
// company directory, without the signed-in user; the address book (phoneMode) only once the
// user allowed the app to read it (deviceContactsSourceProvider: nothing is read before, and
// a computer without the service offers colleagues only); both filtered as the query is
// typed. Picking one posts the card to the room and merges the server's copy into it. A card
// never goes into a room that is (or may be) end-to-end encrypted: it would reach the server
// in the clear. A failure is a toast; the sheet stays open for another try.
// Threading: event loop only.

#include "app/chat/model/chat_message.h"
#include "app/chat/public/room_screen_part.h"
#include "app/core/directory/device_contacts.h"
#include "app/core/directory/directory_records.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {
class ChatRoomScreen;
}

namespace tarn::chat::hub {

// A row: key "user-<id>" for a colleague, "phone-<id>" for an address-book entry; the
// subtitle is the extension, or the card's phone, else its e-mail.
struct ShareContactRow {
  QString key;
  QString name;
  QString subtitle;
  bool operator==(const ShareContactRow&) const = default;
};

class ShareContactSheetState : public RoomScreenPart {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool phoneMode READ phoneMode WRITE setPhoneMode NOTIFY changed)
  // "" while asked, then "unsupported", "notAsked", "granted" or "denied".
  Q_PROPERTY(QString access READ access NOTIFY changed)
  Q_PROPERTY(bool deviceLoaded READ deviceLoaded NOTIFY changed)

 public:
  explicit ShareContactSheetState(QObject* parent = nullptr);

  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<ShareContactRow>& rowList() { return *rows_; }
  QString query() const { return query_; }
  void setQuery(const QString& query);
  bool loaded() const { return loaded_; }
  bool failed() const { return failed_; }
  bool busy() const { return busy_; }
  int count() const { return rows_->size(); }
  bool phoneMode() const { return phoneMode_; }
  void setPhoneMode(bool on);
  QString access() const { return access_; }
  bool deviceLoaded() const { return deviceContacts_.has_value(); }

  // Starts following the directory and the signed-in user (once).
  Q_INVOKABLE void start();
  // A fresh sheet: no query.
  Q_INVOKABLE void reset();
  // Shares the person of the row (its key) as a card into the room.
  Q_INVOKABLE void share(const QString& key);
  // The user allows the app to read the computer's address book.
  Q_INVOKABLE void allowDeviceContacts();

 signals:
  void done();
  void toast(const QString& key);

 private:
  void rebuild();
  QCoro::Task<void> post(ChatCardContact card);
  QCoro::Task<void> checkAccess();
  QCoro::Task<void> requestAccess();
  // The access as answered; the entries read when it is granted.
  QCoro::Task<void> takeAccess(contacts::DeviceContactsAccess access,
                               std::shared_ptr<contacts::DeviceContactsSource> source);
  QCoro::Task<void> loadDevice(std::shared_ptr<contacts::DeviceContactsSource> source);

  std::unique_ptr<platform::KeyedListModel<ShareContactRow>> rows_;
  QList<contacts::DirectoryEntry> colleagues_;
  std::optional<QList<contacts::BookContact>> deviceContacts_;
  QString access_;
  bool phoneMode_ = false;
  QString query_;
  bool started_ = false;
  bool loaded_ = false;
  bool failed_ = false;
  bool busy_ = false;
  QString clientKey_;
  QString clientId_;
};

}  // namespace tarn::chat::hub
