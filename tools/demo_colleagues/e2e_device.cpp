#include "tools/demo_colleagues/e2e_device.h"

#include "app/call/public/stored_sip_device.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/e2e_store.h"
#include "app/chat/service/e2e/e2e_inbox.h"
#include "app/chat/service/e2e/e2e_message_cipher.h"
#include "app/chat/service/e2e/e2e_room_groups.h"
#include "app/chat/service/e2e_envelope.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_api.h"
#include "app/core/accounts/session_store.h"
#include "app/core/offline/blob_store.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTextStream>
#include <QtCore/QUuid>

#include <stdexcept>

namespace tarn::demo {
namespace {

// The engine's state and the texts of the device's own messages, in one JSON file
// {"state": {...}, "texts": {room: {message id: text}}} written whole on every change.
class FileE2eStateStore final : public chat::E2eStateStore {
 public:
  explicit FileE2eStateStore(QString path) : path_(std::move(path)) {
    QFile file(path_);
    if (!file.exists()) return;
    QJsonParseError parse;
    const QJsonDocument doc =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &parse) : QJsonDocument();
    if (doc.isObject() && parse.error == QJsonParseError::NoError)
      kept_ = doc.object();
    else
      QTextStream(stderr) << "colleagues: the chat device's state file " << path_
                          << " cannot be read; the device starts anew" << Qt::endl;
  }
  QCoro::Task<std::optional<QJsonObject>> loadState() override {
    const QJsonValue state = kept_.value(QStringLiteral("state"));
    co_return state.isObject() ? std::optional<QJsonObject>(state.toObject()) : std::nullopt;
  }
  QCoro::Task<void> saveState(QJsonObject state) override {
    kept_.insert(QStringLiteral("state"), state);
    write();
    co_return;
  }
  QCoro::Task<QMap<QString, QString>> loadPlaintexts(QString roomId) override {
    QMap<QString, QString> texts;
    const QJsonObject room = kept_.value(QStringLiteral("texts")).toObject().value(roomId).toObject();
    for (auto it = room.begin(); it != room.end(); ++it)
      if (it.value().isString()) texts.insert(it.key(), it.value().toString());
    co_return texts;
  }
  QCoro::Task<void> savePlaintexts(QString roomId, QMap<QString, QString> texts) override {
    QJsonObject all = kept_.value(QStringLiteral("texts")).toObject();
    QJsonObject room;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) room.insert(it.key(), it.value());
    all.insert(roomId, room);
    kept_.insert(QStringLiteral("texts"), all);
    write();
    co_return;
  }
  void wipe() override {
    kept_ = {};
    if (QFile::exists(path_) && !QFile::remove(path_))
      throw std::runtime_error("the chat device's state file was not deleted");
  }

 private:
  // Owner only, flushed and renamed over the old one: a crash leaves the old state or the new.
  void write() {
    if (!core::writeFileAtomically(path_, QJsonDocument(kept_).toJson(QJsonDocument::Compact)))
      throw std::runtime_error("the chat device's state file was not written");
  }
  QString path_;
  QJsonObject kept_;
};

}  // namespace

E2eDevice::E2eDevice(QString serverUrl, QString userId, QString deviceId, QString stateFile)
    : serverUrl_(std::move(serverUrl)),
      userId_(std::move(userId)),
      deviceId_(std::move(deviceId)),
      stateFile_(std::move(stateFile)),
      keys_(std::make_shared<core::MemoryKeyStore>()),
      store_(keys_),
      services_(std::make_unique<core::AccountServices>(store_)) {}

E2eDevice::~E2eDevice() {
  session_.reset();
  container_.reset();
}

QCoro::Task<void> E2eDevice::start(QString login, QString password) {
  services_->setServerBaseUrl(serverUrl_);
  services_->setActiveAccountId(userId_);
  // A named client: the sign-in reads it until it ends.
  const auth::AuthApi api = services_->authApi();
  QCoro::Task<auth::TokenReply> signingIn = api.login(login, password);
  const auth::TokenReply reply = co_await std::move(signingIn);
  QCoro::Task<void> saving = auth::SessionStore::save(services_->accountStore(), reply.tokens);
  co_await std::move(saving);
  // The session's device is the one of the installation's SIP registration.
  call::StoredSipDevice sip;
  sip.owner = serverUrl_;
  sip.deviceId = deviceId_;
  sip.sipUsername = deviceId_;
  sip.extensionNumber = QStringLiteral("0");
  sip.domain = QStringLiteral("e2e.invalid");
  // A stored device needs a password; this one never registers, so it is random and unused.
  sip.password = types::SecretText(QUuid::createUuid().toString(QUuid::WithoutBraces));
  QCoro::Task<void> savingSip = call::saveSipDevice(services_->accountStore(), sip);
  co_await std::move(savingSip);
  services_->bumpAccountEpoch();
  container_ = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
      core::accountServicesProvider.overrideWithValue(services_.get()),
      chat::chatAvailableProvider.overrideWithValue(true),
      chat::e2eStateStoreProvider.overrideWithValue(
          stateFile_.isEmpty() ? std::shared_ptr<chat::E2eStateStore>(std::make_shared<chat::MemoryE2eStateStore>())
                               : std::make_shared<FileE2eStateStore>(stateFile_))});
  QCoro::Task<std::shared_ptr<chat::E2eSession>> opening = container_->future(chat::e2eSessionProvider);
  session_ = co_await std::move(opening);
  QCoro::Task<chat::MlsDevice> ensuring = session_->ensureDevice();
  (void)co_await std::move(ensuring);
}

QCoro::Task<void> E2eDevice::drainInbox() {
  if (!session_) co_return;
  QCoro::Task<void> draining = session_->inbox().drain();
  co_await std::move(draining);
}

bool E2eDevice::inGroup(const QString& roomId) const {
  return session_ && session_->groups().groupOf(roomId).has_value();
}

QCoro::Task<std::optional<QString>> E2eDevice::read(QString roomId, QString ciphertext, QString messageId,
                                                    QString senderId) {
  if (!session_) co_return std::nullopt;
  QCoro::Task<std::optional<QString>> reading = session_->cipher().decryptMessage(
      std::move(roomId), std::move(ciphertext), std::move(messageId), std::move(senderId));
  const std::optional<QString> wrapped = co_await std::move(reading);
  if (!wrapped) co_return std::nullopt;
  const QString text = chat::unwrapE2eText(*wrapped).text;
  co_return text;
}

QCoro::Task<std::optional<QString>> E2eDevice::seal(QString roomId, QString text) {
  if (!session_) co_return std::nullopt;
  QCoro::Task<std::optional<QString>> sealing = session_->cipher().encryptText(
      std::move(roomId), chat::wrapE2eText(chat::E2eText{std::move(text), std::nullopt}));
  const std::optional<QString> ciphertext = co_await std::move(sealing);
  co_return ciphertext;
}

}  // namespace tarn::demo
