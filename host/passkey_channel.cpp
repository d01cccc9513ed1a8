/*
 * Answers passkey sign-in requests from App with a plugged-in security key, through libfido2. A
 * "getAssertion" call is checked and turned into an AssertionRequest on the caller's side, then a
 * detached thread opens a key and waits for the touch, and the outcome returns through a promise
 * to the waiting coroutine. Only there does a libfido2 code become a channel error, so the thread
 * itself reports plain values. Binary values cross the channel as base64url text without padding.
 */
#include "host/passkey_channel.h"

#include "app/platform/async/deferred.h"
#include "app/platform/async/promise.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <fido.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace tarn::host {

namespace {

using platform::ChannelError;

constexpr const char* kChannel = "com.quorvane.velk/passkey";

QString base64Url(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Takes text with or without padding and refuses any other character. An empty text decodes to
// empty bytes and not to nullopt, so callers check the length themselves.
std::optional<QByteArray> fromBase64Url(const QVariant& v) {
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(
      v.toString().toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

// Owns copies of all its values, because the thread works on it independently of the call's
// arguments.
struct AssertionRequest {
  QByteArray rpId;
  QByteArray clientDataJson;
  std::vector<QByteArray> allowed;
  int timeoutMs = kTouchLimitMs;
};

// noKey has to be looked at first, since rc is still FIDO_OK when no key was opened. The reply
// counts only when rc is FIDO_OK.
struct AssertionAnswer {
  int rc = FIDO_OK;
  bool noKey = false;
  QVariantMap reply;
};

// A JSON string literal of the text.
QByteArray jsonString(const QString& text) {
  // A JSON document must be an array or object at its root, so the text is wrapped in an array and
  // the two brackets are cut off again. Quotes and backslashes come out escaped.
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

// What a WebAuthn client signs over, in the key order browsers write.
QByteArray clientDataOf(const QString& challenge, const QString& rpId) {
  // The key signs over a hash of these bytes, so the very same bytes must go back to App as
  // clientDataJSON; building them a second time in another form would break the signature check.
  return QByteArray("{\"type\":\"webauthn.get\",\"challenge\":") + jsonString(challenge) +
         ",\"origin\":" + jsonString(QStringLiteral("https://") + rpId) + ",\"crossOrigin\":false}";
}

AssertionRequest requestOf(const QVariant& args) {
  const QVariantMap map = args.toMap();
  const QVariant rpId = map.value(QStringLiteral("rpId"));
  if (rpId.typeId() != QMetaType::QString || rpId.toString().isEmpty())
    throw ChannelError(QStringLiteral("bad_args"), QStringLiteral("rpId missing"));
  const std::optional<QByteArray> challenge = fromBase64Url(map.value(QStringLiteral("challenge")));
  // Counted in decoded bytes: 22 characters give 16 bytes and pass, 20 give 15 and are refused.
  if (!challenge || challenge->size() < 16)
    throw ChannelError(QStringLiteral("bad_args"), QStringLiteral("challenge missing or too short"));
  AssertionRequest r;
  r.rpId = rpId.toString().toUtf8();
  // The challenge is encoded again from its bytes, so padding in the argument does not reach the
  // signed text.
  r.clientDataJson = clientDataOf(base64Url(*challenge), rpId.toString());
  // One unreadable entry refuses the whole request. A missing list leaves allowed empty, and the
  // key then looks for passkeys it stores for this rpId itself.
  for (const QVariant& id : map.value(QStringLiteral("allowCredentials")).toList()) {
    const std::optional<QByteArray> bytes = fromBase64Url(id);
    if (!bytes || bytes->isEmpty())
      throw ChannelError(QStringLiteral("bad_args"), QStringLiteral("an allowed credential is no base64url text"));
    r.allowed.push_back(*bytes);
  }
  const QVariant timeout = map.value(QStringLiteral("timeoutMs"));
  // Zero, negative and unreadable values keep the default, and longer ones are cut to ten minutes:
  // 900000 becomes 600000.
  if (timeout.canConvert<int>() && timeout.toInt() > 0) r.timeoutMs = std::min(timeout.toInt(), 10 * 60 * 1000);
  return r;
}

// libfido2 returns a null pointer for a field the key did not send; that becomes empty bytes here.
QByteArray bytesOf(const unsigned char* p, size_t n) {
  return p ? QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n)) : QByteArray();
}

// libfido2 1.12 hands the authenticator data out as the CBOR byte string it came in; the
// relying party takes the bytes inside.
QByteArray authDataOf(const QByteArray& cbor) {
  // The top three bits of the first byte are the CBOR type, and 2 is a byte string. The low five
  // bits are the length itself below 24, or say that 1, 2 or 4 length bytes follow. For 0x58 0x25
  // the type is 2, the low bits are 24, the length is 37 and the head is 2 bytes.
  if (cbor.isEmpty() || (static_cast<uint8_t>(cbor[0]) >> 5) != 2) return {};
  const uint8_t info = static_cast<uint8_t>(cbor[0]) & 0x1f;
  qsizetype head = 1;
  quint64 length = info;
  if (info >= 24 && info <= 26) {
    const int width = 1 << (info - 24);
    if (cbor.size() < 1 + width) return {};
    length = 0;
    for (int i = 0; i < width; ++i) length = (length << 8) | static_cast<uint8_t>(cbor[1 + i]);
    head += width;
  } else if (info > 26) {
    // Eight-byte lengths and strings of indefinite length are refused.
    return {};
  }
  // The length must match the rest exactly, so cut-off data and trailing bytes both give an empty
  // result.
  if (static_cast<quint64>(cbor.size() - head) != length) return {};
  return cbor.mid(head);
}

// On the request's thread: libfido2 waits here until the key answers.
AssertionAnswer assertOnKey(SecurityKeySource& keys, const AssertionRequest& r) {
  AssertionAnswer answer;
  fido_dev_t* dev = keys.openFirst();
  if (!dev) {
    answer.noKey = true;
    return answer;
  }
  fido_assert_t* assert = fido_assert_new();
  // From here on each step runs only while rc is FIDO_OK. The first failure is kept, and every
  // path still reaches the clean-up at the end.
  int rc = fido_assert_set_rp(assert, r.rpId.constData());
  if (rc == FIDO_OK)
    rc = fido_assert_set_clientdata(assert, reinterpret_cast<const unsigned char*>(r.clientDataJson.constData()),
                                    static_cast<size_t>(r.clientDataJson.size()));
  for (const QByteArray& id : r.allowed)
    if (rc == FIDO_OK)
      rc = fido_assert_allow_cred(assert, reinterpret_cast<const unsigned char*>(id.constData()),
                                  static_cast<size_t>(id.size()));
  if (rc == FIDO_OK) rc = fido_dev_set_timeout(dev, r.timeoutMs);
  // Blocks until a touch, a refusal or the timeout. No PIN is passed, so a key that insists on one
  // ends with an error.
  if (rc == FIDO_OK) rc = fido_dev_get_assert(dev, assert, nullptr);
  // A key that knows several of the allowed credentials answers with each: the first will do.
  if (rc == FIDO_OK && fido_assert_count(assert) == 0) rc = FIDO_ERR_NO_CREDENTIALS;
  if (rc == FIDO_OK) {
    const QByteArray authData =
        authDataOf(bytesOf(fido_assert_authdata_ptr(assert, 0), fido_assert_authdata_len(assert, 0)));
    answer.reply.insert(QStringLiteral("credentialId"),
                        base64Url(bytesOf(fido_assert_id_ptr(assert, 0), fido_assert_id_len(assert, 0))));
    answer.reply.insert(QStringLiteral("authenticatorData"), base64Url(authData));
    answer.reply.insert(QStringLiteral("signature"),
                        base64Url(bytesOf(fido_assert_sig_ptr(assert, 0), fido_assert_sig_len(assert, 0))));
    answer.reply.insert(QStringLiteral("clientDataJSON"), base64Url(r.clientDataJson));
    // Without readable authenticator data the answer is useless, so it becomes an error, and
    // getAssertion then drops the reply filled so far.
    if (authData.isEmpty()) rc = FIDO_ERR_INVALID_CBOR;
    const QByteArray user = bytesOf(fido_assert_user_id_ptr(assert, 0), fido_assert_user_id_len(assert, 0));
    // Keys may leave the user id out; the entry is then absent, not empty.
    if (!user.isEmpty()) answer.reply.insert(QStringLiteral("userHandle"), base64Url(user));
  }
  answer.rc = rc;
  fido_assert_free(&assert);
  // openFirst hands the open device over to this function, which must close it before freeing it.
  fido_dev_close(dev);
  fido_dev_free(&dev);
  return answer;
}

// Refusals and timeouts share "cancelled", so App can't tell a user who declined from one who did
// not touch the key in time.
ChannelError errorOf(int rc) {
  switch (rc) {
    case FIDO_ERR_KEEPALIVE_CANCEL:
    case FIDO_ERR_OPERATION_DENIED:
    case FIDO_ERR_ACTION_TIMEOUT:
    case FIDO_ERR_USER_ACTION_TIMEOUT:
    case FIDO_ERR_USER_ACTION_PENDING:
      return ChannelError(QStringLiteral("cancelled"), QStringLiteral("the security key was not confirmed"));
    case FIDO_ERR_NO_CREDENTIALS:
      return ChannelError(QStringLiteral("no_credentials"), QStringLiteral("the security key holds no passkey here"));
    default:
      return ChannelError(QStringLiteral("failed"),
                          QStringLiteral("the security key answered: ") + QString::fromLatin1(fido_strerr(rc)));
  }
}

class HidSecurityKeys final : public SecurityKeySource {
 public:
  // Returns the first listed key that opens, owned by the caller, or null if none does.
  fido_dev* openFirst() override {
    constexpr size_t kMaxKeys = 16;
    fido_dev_info_t* list = fido_dev_info_new(kMaxKeys);
    size_t found = 0;
    fido_dev_t* dev = nullptr;
    if (list && fido_dev_info_manifest(list, kMaxKeys, &found) == FIDO_OK) {
      for (size_t i = 0; i < found && !dev; ++i) {
        dev = fido_dev_new();
        // fido_dev_free also sets dev to null, which lets the loop go on to the next key. The path
        // belongs to the list, so the list is freed only after the loop.
        if (fido_dev_open(dev, fido_dev_info_path(fido_dev_info_ptr(list, i))) != FIDO_OK) fido_dev_free(&dev);
      }
    }
    fido_dev_info_free(&list, kMaxKeys);
    return dev;
  }
};

// Takes its arguments by value: the coroutine is suspended while the key waits, and references
// from the caller might not last that long.
QCoro::Task<QVariant> getAssertion(std::shared_ptr<SecurityKeySource> keys, QVariant args) {
  // Throws on bad arguments before a thread is started or a key touched.
  const AssertionRequest request = requestOf(args);
  platform::Promise<AssertionAnswer> done;
  // A thread of its own, because assertOnKey can block for minutes and would freeze the event
  // loop. It shares ownership of the key source, which therefore lives until the request ends. The
  // promise is resolved through platform::deferred, not directly on this thread.
  std::thread([keys, request, done]() mutable {
    AssertionAnswer answer = assertOnKey(*keys, request);
    // Nothing to answer once the application has gone (a request still waiting at exit).
    if (QCoreApplication::instance())
      platform::deferred([done, answer = std::move(answer)]() mutable { done.resolve(std::move(answer)); });
  }).detach();
  const AssertionAnswer answer = co_await done;
  if (answer.noKey) throw ChannelError(QStringLiteral("unavailable"), QStringLiteral("no security key is plugged in"));
  if (answer.rc != FIDO_OK) throw errorOf(answer.rc);
  co_return answer.reply;
}

}  // namespace

std::shared_ptr<SecurityKeySource> hidSecurityKeys() {
  fido_init(0);
  return std::make_shared<HidSecurityKeys>();
}

void registerPasskeyChannel(platform::ChannelHub& hub, std::shared_ptr<SecurityKeySource> keys) {
  hub.setMethodHandler(QString::fromLatin1(kChannel),
                       [keys](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                         // Says only that the channel is served; it does not look for a key. A
                         // missing key shows up as "unavailable" from getAssertion.
                         if (method == u"isAvailable") co_return true;
                         if (method == u"getAssertion") co_return co_await getAssertion(keys, args);
                         throw platform::ChannelNotImplemented(QString::fromLatin1(kChannel), method);
                       });
}

}  // namespace tarn::host
