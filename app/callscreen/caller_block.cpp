/*
 * Turns the screen's shown call into the strings and flags that QML binds to. Every getter
 * computes its answer anew from the call, the caller lookup results keyed by call id, and the
 * screen's texts, so nothing here can go stale, but a view only sees new values after redraw or
 * tick emits its signal. Getters that need a call give an empty or false value without one.
 */
#include "app/callscreen/caller_block.h"

#include "app/callscreen/call_screen_parts.h"
#include "app/callscreen/call_screen_state.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/numbers/number_format.h"
#include "app/types/enums/enum_traits.h"

namespace tarn::call::ui {

CallerBlock::CallerBlock(CallScreenState& screen) : QObject(&screen), screen_(screen) {}

const std::optional<CallInfo>& CallerBlock::shown() const { return screen_.shownCall(); }

QString CallerBlock::remoteNumber() const { return shown() ? shown()->remoteNumber : QString(); }
// Every direction other than incoming counts as outbound.
bool CallerBlock::outbound() const { return shown() && shown()->direction != CallDirection::incoming; }
bool CallerBlock::showTimer() const { return shown() && shown()->connectedAt.has_value(); }
bool CallerBlock::reconnecting() const { return shown() && showsReconnectingNotice(*shown()); }

QString CallerBlock::callerPopPhase() const {
  // Held counts as answered too, so putting a call on hold does not send the pop back to "ring".
  const bool answered = shown() && (shown()->state == CallState::active || shown()->state == CallState::held);
  return answered ? QStringLiteral("answer") : QStringLiteral("ring");
}
QString CallerBlock::partyName() const {
  if (!shown()) return {};
  // A lookup result with an empty title falls back to the call's own name.
  const auto found = screen_.callers().constFind(shown()->id);
  return found != screen_.callers().cend() && !found->identity.title.isEmpty() ? found->identity.title
                                                                               : callPartyName(*shown());
}
// The party as shown, with the number when the name is not the number.
QString CallerBlock::partyTooltip() const {
  if (!shown()) return {};
  const QString name = partyName();
  const QString number = recents::formatPhoneNumber(shown()->remoteNumber);
  return name == number ? number : name + QStringLiteral(" (") + number + u')';
}

QString CallerBlock::numberLine() const {
  if (!shown()) return {};
  const auto found = screen_.callers().constFind(shown()->id);
  // Once the lookup has answered, its subtitle decides alone: without one the line stays empty and
  // does not fall back to the number.
  if (found != screen_.callers().cend()) return found->identity.subtitle.value_or(QString());
  if (!nameDiffersFromNumber(*shown())) return {};
  return recents::formatPhoneNumber(shown()->remoteNumber);
}

QString CallerBlock::picture() const {
  if (!shown()) return {};
  return screen_.callers().value(shown()->id).picture;
}

QString CallerBlock::avatarName() const {
  // Compared with the formatted number because that is how a nameless party is shown; initials
  // makes the same test, so digits never become an avatar.
  if (!shown() || partyName() == recents::formatPhoneNumber(shown()->remoteNumber)) return {};
  return partyName();
}

QString CallerBlock::initials() const {
  if (!shown() || partyName() == recents::formatPhoneNumber(shown()->remoteNumber)) return {};
  QString out;
  // "Anna Maria Berg" gives "AM". Skipping empty parts keeps front() valid when the name has
  // double or trailing spaces.
  for (const QString& part : partyName().split(u' ', Qt::SkipEmptyParts)) {
    if (out.size() == 2) break;
    out += part.front().toUpper();
  }
  return out;
}

bool CallerBlock::remoteHold() const {
  return shown() && shown()->remoteHeld && (shown()->state == CallState::active || shown()->state == CallState::held);
}

QString CallerBlock::stateText() const {
  if (!shown()) return {};
  // The far end's hold goes first, since the call may still be active and would otherwise show its
  // number below.
  if (remoteHold()) return screen_.t(QStringLiteral("app.call.on_hold_by"), {{QStringLiteral("name"), partyName()}});
  // An ended call has its own key; for the others the state's member name completes the key, so a
  // new CallState member needs a matching text.
  const QString stateKey = shown()->state == CallState::ended
                               ? QStringLiteral("app.phone.ended.local_hangup")
                               : QStringLiteral("app.phone.call_state.") + types::memberName(shown()->state);
  if (nameDiffersFromNumber(*shown()) && shown()->state == CallState::active)
    return recents::formatPhoneNumber(shown()->remoteNumber);
  return screen_.text(stateKey);
}

QString CallerBlock::stateNumber() const {
  // While the call is active stateText already shows the number, so this stays empty to avoid
  // showing it twice.
  if (!shown() || !nameDiffersFromNumber(*shown()) || remoteHold() || shown()->state == CallState::active) return {};
  return recents::formatPhoneNumber(shown()->remoteNumber);
}

QString CallerBlock::timerText() const {
  if (!shown() || !shown()->connectedAt) return {};
  // Measured from connection, not from the first ring, and by the screen's clock, so the timer
  // follows whatever time source the screen uses.
  return formatCallDuration(shown()->connectedAt->secsTo(screen_.clock().now()));
}

QString CallerBlock::timerLabel() const {
  return screen_.t(QStringLiteral("app.call.timer"), {{QStringLiteral("time"), timerText()}});
}

bool CallerBlock::showChip() const {
  return shown() && (shown()->state == CallState::active || shown()->state == CallState::held);
}

CallQualityChip CallerBlock::chip() const {
  if (!shown()) return {};
  const QualityChip c = qualityChipFor(*shown());
  // Filled by position, so this must follow the member order of CallQualityChip. A mos of "4.2"
  // becomes "MOS 4.2".
  return {c.colour, screen_.text(c.textKey), c.showText, c.mos ? QStringLiteral("MOS ") + *c.mos : QString()};
}

QString CallerBlock::weakHint() const {
  if (!shown()) return {};
  const std::optional<WeakHint> hint = weakConnectionHint(*shown());
  if (!hint) return {};
  return screen_.text(hint->key,
                      hint->name.isEmpty() ? QVariantMap() : QVariantMap{{QStringLiteral("name"), hint->name}});
}

QString CallerBlock::reconnectingText() const { return screen_.text(QStringLiteral("app.call_media.reconnecting")); }

CallerVerificationBadge CallerBlock::verification() const {
  if (!shown() || shown()->direction != CallDirection::incoming) return {};
  const std::optional<CallerVerification> v = callerVerificationOf(shown()->verstat);
  if (!v) return {};
  const QString name = callerVerificationName(*v);
  // Built once and shared by all calls. For "passed" the badge gets the key "call-verstat-passed",
  // the text of "app.stir.passed" and the tone "success"; a name not listed here gets "neutral".
  static const QHash<QString, QString> tones = {{QStringLiteral("passed"), QStringLiteral("success")},
                                                {QStringLiteral("failed"), QStringLiteral("danger")},
                                                {QStringLiteral("none"), QStringLiteral("neutral")}};
  return {QStringLiteral("call-verstat-") + name, screen_.t(QStringLiteral("app.stir.") + name),
          tones.value(name, QStringLiteral("neutral"))};
}

QString CallerBlock::handoverNote() const {
  if (!shown() || shown()->direction != CallDirection::incoming) return {};
  return shown()->note.value_or(QString());
}

QString CallerBlock::accountLine() const {
  if (!screen_.call()->incoming()) return {};
  core::AccountServices* services = nullptr;
  // If the read fails, services stays null and the line is left out, so the rest of the block
  // still shows.
  if (!ranOrNoted([&] { services = screen_.container().read(core::accountServicesProvider); }, "no account line"))
    return {};
  if (!services || services->accountList().accounts.size() < 2) return {};
  // A call without a line id is taken to be for the active account. An id that matches no saved
  // account gives no line.
  const std::optional<core::SavedAccount> account =
      services->accountList().find(shown()->lineId ? shown()->lineId : services->activeAccountId());
  if (!account) return {};
  return screen_.text(QStringLiteral("app.accounts.incoming_for"), {{QStringLiteral("name"), account->login}});
}

QString CallerBlock::remoteMutedText() const {
  if (!shown() || !showsRemoteMuted(*shown())) return {};
  return screen_.text(QStringLiteral("app.call_remote.muted"), {{QStringLiteral("name"), partyName()}});
}

QString CallerBlock::noMicrophoneText() const {
  // The notice goes away when the call is no longer live, even if the flag is still set.
  if (!shown() || !shown()->noMicrophone || !isCallLive(*shown())) return {};
  return screen_.text(QStringLiteral("app.phone.error.microphone"));
}

}  // namespace tarn::call::ui
