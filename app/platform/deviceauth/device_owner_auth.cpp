/*
 * Runs a PAM check on a thread of its own and bridges PAM's blocking callback to the event loop.
 * authenticateDeviceOwner gives the conversation a fresh Run, starts the thread and awaits a
 * promise. When PAM has a question, converse posts it to the event loop and sleeps on the Run
 * until answer() or cancel() wakes it. The PAM result and the cancelled flag travel back by the
 * same posting, so the coroutine resumes on the event loop. The Run's mutex guards the state both
 * threads use.
 */
#include "app/platform/deviceauth/device_owner_auth.h"

#include "app/platform/async/deferred.h"
#include "app/platform/async/promise.h"
#include "app/platform/modules/system_library.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>

#include <security/pam_appl.h>

#include <pwd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tarn::platform {

const Provider<DeviceAuthService> deviceAuthServiceProvider(QStringLiteral("deviceAuthServiceProvider"),
                                                            [](Ref&) { return DeviceAuthService{}; });

// The mutex guards both fields below. Shared ownership lets the thread go on using this after the
// conversation is destroyed.
struct DeviceOwnerConversation::Run {
  std::mutex m;
  std::condition_variable cv;
  std::optional<QByteArray> answer;
  bool cancelled = false;
};

namespace {

// libpam (with the audit libraries it brings) is opened at the first unlock, not with the app:
// nothing before that needs it. Kept for the process's life.
struct PamCalls {
  decltype(&pam_start_confdir) start = nullptr;
  decltype(&pam_authenticate) authenticate = nullptr;
  decltype(&pam_acct_mgmt) accountManagement = nullptr;
  decltype(&pam_end) end = nullptr;
  decltype(&pam_strerror) describe = nullptr;
  QString error;  // why the library or one of its calls cannot be had
  bool complete() const { return start && authenticate && accountManagement && end && describe; }
};

const PamCalls& pamCalls() {
  // Initialised once, even with several threads calling. A failed load is kept too, so later calls
  // report the same error without trying again.
  static const PamCalls calls = [] {
    PamCalls c;
    SystemLibrary lib("libpam.so.0");
    lib.find(c.start, "pam_start_confdir");
    lib.find(c.authenticate, "pam_authenticate");
    lib.find(c.accountManagement, "pam_acct_mgmt");
    lib.find(c.end, "pam_end");
    lib.find(c.describe, "pam_strerror");
    c.error = lib.error();
    return c;
  }();
  return calls;
}

// The name is appended to a folder path, so a slash, "." or ".." would point at something other
// than a file directly in it.
bool plainName(const QString& name) { return !name.isEmpty() && !name.contains(u'/') && name != u"." && name != u".."; }

void wipe(QByteArray& secret) {
  // Clearing alone would release the memory with its bytes still in it; explicit_bzero is a write
  // the compiler may not drop.
  if (!secret.isEmpty()) explicit_bzero(secret.data(), size_t(secret.size()));
  secret.clear();
}

// From the authentication's thread onto the event loop; nothing once the application is gone
// (a thread still asking at exit).
void post(std::function<void()> f) {
  if (QCoreApplication::instance()) deferred(std::move(f));
}

// What the authentication's thread holds: the shared run and the conversation, which only the
// event loop touches.
struct Worker {
  std::shared_ptr<DeviceOwnerConversation::Run> run;
  QPointer<DeviceOwnerConversation> conversation;
};

// Frees a partly filled reply array: entries without an answer still hold null and are skipped,
// the others are overwritten first.
void dropReplies(pam_response* replies, int n) {
  for (int i = 0; i < n; ++i)
    if (replies[i].resp) {
      explicit_bzero(replies[i].resp, std::strlen(replies[i].resp));
      std::free(replies[i].resp);
    }
  std::free(replies);
}

// PAM calls this on the authentication's thread, from inside its own calls. On success the replies
// belong to PAM, which frees them; each failure path frees them here and leaves `out` untouched.
int converse(int n, const pam_message** messages, pam_response** out, void* data) {
  auto* worker = static_cast<Worker*>(data);
  if (n <= 0 || n > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
  // Zeroed memory matters: messages that need no answer keep a null `resp`, and dropReplies relies
  // on that for entries not yet reached.
  auto* replies = static_cast<pam_response*>(std::calloc(size_t(n), sizeof(pam_response)));
  if (!replies) return PAM_BUF_ERR;
  for (int i = 0; i < n; ++i) {
    const pam_message* m = messages[i];
    const QString text = QString::fromUtf8(m->msg ? m->msg : "");
    const QPointer<DeviceOwnerConversation> conversation = worker->conversation;
    switch (m->msg_style) {
      case PAM_PROMPT_ECHO_OFF:
      case PAM_PROMPT_ECHO_ON: {
        const bool secret = m->msg_style == PAM_PROMPT_ECHO_OFF;
        std::unique_lock lock(worker->run->m);
        if (worker->run->cancelled) {
          dropReplies(replies, n);
          return PAM_CONV_ERR;
        }
        // The lock is held from here until the wait releases it, so an answer to the question
        // posted below cannot arrive before this thread is waiting for it.
        worker->run->answer.reset();
        post([conversation, text, secret] {
          if (!conversation) return;
          conversation->setAsking(true);
          emit conversation->asked(text, secret);
        });
        // The condition is checked again at each wake-up, so a spurious one does not pass for an
        // answer.
        worker->run->cv.wait(lock, [&] { return worker->run->cancelled || worker->run->answer.has_value(); });
        if (worker->run->cancelled) {
          dropReplies(replies, n);
          return PAM_CONV_ERR;
        }
        QByteArray answer = std::move(*worker->run->answer);
        // A moved-from optional still has a value; without the reset the next prompt's state would
        // look answered.
        worker->run->answer.reset();
        lock.unlock();
        // PAM releases replies with free(), so the copy must come from malloc, as strdup's does.
        replies[i].resp = strdup(answer.constData());
        wipe(answer);
        if (!replies[i].resp) {
          dropReplies(replies, n);
          return PAM_BUF_ERR;
        }
        break;
      }
      case PAM_ERROR_MSG:
      case PAM_TEXT_INFO: {
        const bool error = m->msg_style == PAM_ERROR_MSG;
        // Nothing is waited for here: PAM continues at once, and the line is shown when the event
        // loop gets to it.
        post([conversation, text, error] {
          if (conversation) emit conversation->told(text, error);
        });
        break;
      }
      default:
        dropReplies(replies, n);
        return PAM_CONV_ERR;
    }
  }
  *out = replies;
  return PAM_SUCCESS;
}

std::optional<QByteArray> currentUser() {
  passwd entry{};
  passwd* found = nullptr;
  QByteArray buffer(16384, '\0');
  // A missing entry is not an error to getpwuid_r: it returns 0 and leaves `found` null. The name
  // points into `buffer`, so it is copied before returning.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found) != 0 || !found) return std::nullopt;
  return QByteArray(found->pw_name);
}

}  // namespace

bool deviceAuthAvailable(const DeviceAuthService& service) {
  if (!plainName(service.name)) return false;
  // A folder of its own replaces the system's: with one set, a service found only in /etc/pam.d
  // counts as missing.
  if (!service.confDir.isEmpty()) return QFileInfo(service.confDir + u'/' + service.name).isFile();
  return QFileInfo(QStringLiteral("/etc/pam.d/") + service.name).isFile() ||
         QFileInfo(QStringLiteral("/usr/lib/pam.d/") + service.name).isFile();
}

QString deviceAuthCode(int pamResult) {
  switch (pamResult) {
    case PAM_SUCCESS:
      return {};
    case PAM_MAXTRIES:
      return QStringLiteral("LockedOut");
    case PAM_USER_UNKNOWN:
      return QStringLiteral("NotEnrolled");
    case PAM_AUTH_ERR:
    case PAM_PERM_DENIED:
    case PAM_CRED_INSUFFICIENT:
      return QStringLiteral("AuthFailed");
    case PAM_AUTHINFO_UNAVAIL:
    case PAM_SERVICE_ERR:
    case PAM_SYSTEM_ERR:
    case PAM_OPEN_ERR:
    case PAM_SYMBOL_ERR:
    case PAM_BUF_ERR:
    case PAM_ABORT:
      return QStringLiteral("NotAvailable");
    // Account check results such as PAM_ACCT_EXPIRED end here, as "Failed".
    default:
      return QStringLiteral("Failed");
  }
}

DeviceOwnerConversation::DeviceOwnerConversation(QObject* parent) : QObject(parent) {}

DeviceOwnerConversation::~DeviceOwnerConversation() { cancel(); }

void DeviceOwnerConversation::begin(std::shared_ptr<Run> run) {
  // The previous run must be cancelled before its pointer is replaced, or its thread could wait
  // for an answer that can no longer reach it.
  cancel();
  run_ = std::move(run);
}

void DeviceOwnerConversation::answer(const QString& text) {
  // Only the first answer to a question counts: it clears `asking_`, so a second one stops here.
  if (!run_ || !asking_) return;
  {
    std::lock_guard lock(run_->m);
    run_->answer = text.toUtf8();
  }
  run_->cv.notify_all();
  setAsking(false);
}

void DeviceOwnerConversation::cancel() {
  if (!run_) return;
  {
    std::lock_guard lock(run_->m);
    // Never set back: a cancelled Run stays cancelled, and each authentication brings a new one.
    run_->cancelled = true;
    if (run_->answer) wipe(*run_->answer);
  }
  run_->cv.notify_all();
  setAsking(false);
}

void DeviceOwnerConversation::setAsking(bool asking) {
  if (asking == asking_) return;
  asking_ = asking;
  emit askingChanged();
}

QCoro::Task<bool> authenticateDeviceOwner(DeviceAuthService service, DeviceOwnerConversation* conversation) {
  if (!deviceAuthAvailable(service))
    throw DeviceAuthError(QStringLiteral("NotAvailable"),
                          QStringLiteral("this computer has no PAM service \"%1\"").arg(service.name));
  const PamCalls& pam = pamCalls();
  if (!pam.complete())
    throw DeviceAuthError(QStringLiteral("NotAvailable"),
                          QStringLiteral("this computer's PAM library could not be loaded: ") + pam.error);
  const std::optional<QByteArray> user = currentUser();
  if (!user) throw DeviceAuthError(QStringLiteral("NotEnrolled"), QStringLiteral("this process runs as no known user"));
  auto run = std::make_shared<DeviceOwnerConversation::Run>();
  conversation->begin(run);
  Promise<std::pair<int, bool>> done;
  const QByteArray name = service.name.toUtf8();
  const QByteArray dir = service.confDir.toUtf8();
  // The thread is detached, so it owns copies of what it needs. `pam` may be a reference because
  // it names a static object.
  std::thread([worker = Worker{run, QPointer<DeviceOwnerConversation>(conversation)}, done, name, dir, &pam,
               user = *user]() mutable {
    pam_conv conv{&converse, &worker};
    pam_handle_t* handle = nullptr;
    int rc = pam.start(name.constData(), user.constData(), &conv, dir.isEmpty() ? nullptr : dir.constData(), &handle);
    if (rc == PAM_SUCCESS) {
      rc = pam.authenticate(handle, 0);
      // Runs only after the person was accepted, and its result replaces the first: a right
      // password on an expired account still fails.
      if (rc == PAM_SUCCESS) rc = pam.accountManagement(handle, 0);
    }
    if (handle) pam.end(handle, rc);
    bool cancelled = false;
    {
      std::lock_guard lock(worker.run->m);
      // PAM reports a cancelled conversation as just another error code, so the flag is what tells
      // a cancel from a refusal.
      cancelled = worker.run->cancelled;
    }
    post([done, rc, cancelled]() mutable { done.resolve(std::pair(rc, cancelled)); });
  }).detach();
  const std::pair<int, bool> result = co_await done;
  // Checked before the PAM result, so a cancel noted by the thread wins even over PAM_SUCCESS.
  if (result.second) co_return false;
  if (result.first == PAM_SUCCESS) co_return true;
  // The handle has been ended by now, so the text is asked for without one.
  throw DeviceAuthError(deviceAuthCode(result.first), QString::fromUtf8(pam.describe(nullptr, result.first)));
}

}  // namespace tarn::platform
