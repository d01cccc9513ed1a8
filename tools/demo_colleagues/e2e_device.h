#pragma once
// One installation of the app's chat client signed in as a user at a server: its own MLS device,
// published to the server's relay, that joins the encrypted rooms it is welcomed to and reads and
// writes their texts. The demo world's chat colleague uses one, so encrypted rooms have someone
// on the other side. The device's state (the engine's own export: keys, groups, the texts of its
// own messages) is kept in memory for the run, or in a state file (owner only, never printed)
// that a later run takes up again, so that the rooms it joined still read.
#include "app/chat/service/e2e/e2e_session.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tarn::demo {

class E2eDevice {
 public:
  // Not signed in yet: start() does that. An empty stateFile keeps the state in memory.
  E2eDevice(QString serverUrl, QString userId, QString deviceId, QString stateFile = {});
  ~E2eDevice();
  E2eDevice(const E2eDevice&) = delete;
  E2eDevice& operator=(const E2eDevice&) = delete;

  // Signs in, makes the device and publishes its key package (throws on failure).
  QCoro::Task<void> start(QString login, QString password);
  // Takes the welcomes and commits waiting in the device's inbox.
  QCoro::Task<void> drainInbox();
  bool inGroup(const QString& roomId) const;
  // The text of an encrypted message, or none when this device cannot read it.
  QCoro::Task<std::optional<QString>> read(QString roomId, QString ciphertext, QString messageId, QString senderId);
  // The ciphertext of a text for the room, or none without its group.
  QCoro::Task<std::optional<QString>> seal(QString roomId, QString text);
  const QString& deviceId() const { return deviceId_; }
  // The client's session itself (none before start()).
  chat::E2eSession* session() const { return session_.get(); }

 private:
  QString serverUrl_, userId_, deviceId_, stateFile_;
  std::shared_ptr<core::MemoryKeyStore> keys_;
  core::SecureStore store_;
  std::unique_ptr<core::AccountServices> services_;
  std::unique_ptr<platform::ProviderContainer> container_;
  std::shared_ptr<chat::E2eSession> session_;
};

}  // namespace tarn::demo
