/*
 * Works out what a native call screen would show for a call, and drives the ringtone choice
 * through an optional service. The providers here give null pointers, and a RingtoneController
 * holding a null service keeps its starting choice and refuses new ones. buildCallerDisplay falls
 * back on nativeCallerName, and lookupNameByNumber depends on an index filed under numberIndexKey.
 * The controller's two coroutines share chosen_ and userChose_, which lets a choice by the user
 * win over a slower read.
 */
#include "app/call/audio/native_call_screen.h"

#include "app/core/numbers/number_format.h"
#include "app/platform/async/outcome.h"

namespace tarn::call {

const platform::Provider<std::shared_ptr<NativeCallCapability>> nativeCallCapabilityProvider(
    QStringLiteral("nativeCallCapability"), [](platform::Ref&) { return std::shared_ptr<NativeCallCapability>(); });

const platform::Provider<std::shared_ptr<NativeCallBridge>> nativeCallBridgeProvider(
    QStringLiteral("nativeCallBridge"), [](platform::Ref& ref) {
      // Without the capability there is no bridge; this host never has one.
      (void)ref.read(nativeCallCapabilityProvider);
      return std::shared_ptr<NativeCallBridge>();
    });

const platform::Provider<std::shared_ptr<RingtoneService>> ringtoneBridgeProvider(
    QStringLiteral("ringtoneBridge"), [](platform::Ref&) { return std::shared_ptr<RingtoneService>(); });

// A call without a recorded reason counts as ended by the other side. The switch has no default,
// so a compiler can warn when a new reason is not mapped.
NativeEndReason nativeEndReasonFor(std::optional<CallEndReason> reason) {
  if (!reason) return NativeEndReason::remote;
  switch (*reason) {
    case CallEndReason::localHangup:
    case CallEndReason::cancelled:
      return NativeEndReason::local;
    case CallEndReason::missed:
    case CallEndReason::noAnswer:
      return NativeEndReason::missed;
    case CallEndReason::rejected:
    case CallEndReason::declined:
      return NativeEndReason::rejected;
    case CallEndReason::answeredElsewhere:
      return NativeEndReason::answeredElsewhere;
    case CallEndReason::remoteHangup:
      return NativeEndReason::remote;
    case CallEndReason::failed:
    case CallEndReason::networkLost:
    case CallEndReason::serverUnreachable:
    case CallEndReason::microphoneUnavailable:
    case CallEndReason::noMediaPath:
    case CallEndReason::answerTooLate:
    case CallEndReason::notFound:
    case CallEndReason::forbidden:
    case CallEndReason::busy:
      return NativeEndReason::error;
  }
  return NativeEndReason::remote;
}

std::optional<QString> nativeCallerName(const CallInfo& call) {
  const QString name = call.remoteName.value_or(QString()).trimmed();
  if (!name.isEmpty()) return name;
  if (call.remoteNumber.isEmpty()) return std::nullopt;
  const QString formatted = recents::formatPhoneNumber(call.remoteNumber);
  if (!formatted.isEmpty() && formatted != call.remoteNumber) return formatted;
  return std::nullopt;
}

// The first name that is not blank becomes the title: remote name, contact, colleague, then
// directory. The subtitle joins company and formatted number, leaving out what the title already
// says.
CallerDisplay buildCallerDisplay(const CallInfo& call, const CallerFacts& facts) {
  const QString numberText = recents::formatPhoneNumber(call.remoteNumber).trimmed();
  std::optional<QString> title;
  for (const auto& candidate : {call.remoteName, facts.contactName, facts.colleagueName, facts.directoryName}) {
    const QString t = candidate.value_or(QString()).trimmed();
    if (!t.isEmpty()) {
      title = t;
      break;
    }
  }
  if (!title) title = nativeCallerName(call);
  // False without a title as well, so an untitled display carries at most the company. A title
  // that is itself the number, raw or formatted, is not repeated below.
  const bool showNumber = title && *title != numberText && *title != call.remoteNumber;
  QStringList parts;
  const QString company = facts.company.value_or(QString()).trimmed();
  if (!company.isEmpty() && company != title.value_or(QString())) parts << company;
  if (showNumber && !numberText.isEmpty()) parts << numberText;
  CallerDisplay d;
  d.title = title;
  if (!parts.isEmpty()) d.subtitle = parts.join(QStringLiteral(" · "));
  // An empty photo counts as none.
  if (facts.photo && !facts.photo->isEmpty()) d.photo = facts.photo;
  return d;
}

// The last seven digits make the key, so spellings with and without a prefix share one:
// "4930123456" and "30123456" both give "0123456". Numbers of three to seven digits are their own
// key.
std::optional<QString> numberIndexKey(const QString& digits) {
  if (digits.size() < 3) return std::nullopt;
  return digits.size() <= 7 ? digits : digits.right(7);
}

std::optional<QString> lookupNameByNumber(const NumberIndex& index, const QString& number) {
  QString digits;
  for (QChar c : number)
    if (c.isDigit()) digits.append(c);
  const auto key = numberIndexKey(digits);
  if (!key) return std::nullopt;
  // An unknown key gives an empty list and so no name. Within a list the first match wins, exact
  // or by suffix.
  for (const auto& [entryDigits, name] : index.value(*key)) {
    if (entryDigits == digits) return name;
    // Suffixes count only from seven digits on both sides: "4930123456" ends with "30123456" and
    // matches, while a short extension has to be equal.
    if (entryDigits.size() >= 7 && digits.size() >= 7 && (entryDigits.endsWith(digits) || digits.endsWith(entryDigits)))
      return name;
  }
  return std::nullopt;
}

QString ringtoneNameKey(const QString& id) { return QStringLiteral("app.ringtone.tone_") + id; }

int ringtonePreviewMs(const QString& id) {
  if (id == QLatin1String("classic") || id == QLatin1String("marimba")) return 3000;
  if (id == QLatin1String("chime")) return 3600;
  if (id == QLatin1String("pulse")) return 2400;
  return 8000;
}

RingtoneController::RingtoneController(std::shared_ptr<RingtoneService> service, QObject* parent)
    : QObject(parent), service_(std::move(service)) {}

// Without a service, or when the read fails, the current choice stays and no signal is sent.
QCoro::Task<void> RingtoneController::loadFromService() {
  if (!service_) co_return;
  QCoro::Task<platform::Outcome<QString>> asking = platform::outcomeOf([&] { return service_->get(); });
  const platform::Outcome<QString> answer = co_await std::move(asking);
  if (!answer) {
    platform::noteHandledFailure("call.audio", "the ringtone was not read; the current one stays", answer.failure());
    co_return;
  }
  // Tested after the await, because choose() may have run while the answer was on its way and the
  // older stored value must not replace it.
  if (userChose_) co_return;
  chosen_ = kRingtoneIds.contains(answer.value()) ? answer.value() : QStringLiteral("system");
  emit chosenChanged();
}

// The id is taken by value so that it lives in the coroutine frame until the service has answered.
QCoro::Task<bool> RingtoneController::choose(QString id) {
  if (!service_ || !kRingtoneIds.contains(id)) co_return false;
  const QString previous = chosen_;
  userChose_ = true;
  // Listeners see the new id before the service has confirmed it; a failure restores the previous
  // one and signals again.
  chosen_ = id;
  emit chosenChanged();
  QCoro::Task<bool> setting = platform::stepOrNote([&] { return service_->set(id); }, "call.audio",
                                                   "the ringtone was not chosen; the previous one stays");
  if (!co_await std::move(setting)) {
    chosen_ = previous;
    emit chosenChanged();
    co_return false;
  }
  co_return true;
}

}  // namespace tarn::call
