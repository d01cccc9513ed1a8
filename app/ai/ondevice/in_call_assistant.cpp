/*
 * Turns the finished captions of a running call into short notes. A toggle or a caption change
 * leads to update, which decides whether a request is due and starts ask detached. The answer or
 * failure comes back through setState, where state_ changes and changed is emitted. The generation
 * number ties a request to the on-period it began in, and the shared alive flag tells a coroutine
 * that the object is gone before it touches a member.
 */
#include "app/ai/ondevice/in_call_assistant.h"

#include "app/call/public/captions.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"

namespace tarn::ai {
namespace {

// Null captions read as nothing said, so a call whose captions object went away just gives no
// request.
QList<call::captions::CaptionLine> finalCaptionLines(const call::captions::LiveCaptions* captions) {
  QList<call::captions::CaptionLine> out;
  if (!captions) return out;
  for (const call::captions::CaptionLine& l : captions->state().lines)
    if (l.isFinal && !l.text.trimmed().isEmpty()) out << l;
  return out;
}

}  // namespace

OnDeviceAiAvailability onDeviceAiAvailability(const OnDeviceAiCapabilities& capabilities,
                                              const std::optional<call::captions::CaptionsOptions>& options,
                                              bool settingOn) {
  OnDeviceAiAvailability a;
  a.capabilities = capabilities;
  a.settingOn = settingOn;
  a.policyAllows = options && options->onDeviceAi;
  a.preferServer = options && options->serverAi && !options->privateMode;
  return a;
}

InCallAssistant::InCallAssistant(call::captions::LiveCaptions* captions, std::shared_ptr<OnDeviceAiBridge> bridge,
                                 QString tag, QString youLabel, QString themLabel, const platform::Clock& clock,
                                 QObject* parent)
    : QObject(parent),
      captions_(captions),
      bridge_(std::move(bridge)),
      tag_(std::move(tag)),
      you_(std::move(youLabel)),
      them_(std::move(themLabel)),
      clock_(clock) {}

InCallAssistant::~InCallAssistant() {
  *alive_ = false;
  disconnect(listening_);
}

void InCallAssistant::setState(InCallAssistantState next) {
  if (next == state_) return;
  state_ = std::move(next);
  emit changed();
}

void InCallAssistant::toggle() {
  if (disposed_) return;
  if (state_.on) {
    disconnect(listening_);
    // An answer still under way carries the old number and is dropped in ask: started with 3, it
    // finds 4, even if the assistant is on again by then.
    ++generation_;
    setState({});
    return;
  }
  InCallAssistantState next = state_;
  next.on = true;
  next.errorKey.clear();
  setState(std::move(next));
  if (captions_) listening_ = connect(captions_, &call::captions::LiveCaptions::changed, this, [this] { update(); });
  update(true);
}

void InCallAssistant::dispose() {
  disposed_ = true;
  disconnect(listening_);
}

void InCallAssistant::update(bool force) {
  if (disposed_ || !state_.on || state_.busy || !bridge_) return;
  const QList<call::captions::CaptionLine> lines = finalCaptionLines(captions_);
  if (lines.isEmpty()) return;
  const qint64 now = clock_.monotonic().count();
  if (!force) {
    // With 6 lines at the last request, 9 are too few and 10 go on to the time check.
    if (lines.size() - lastCount_ < kInCallNewLines) return;
    if (lastRunAt_ && now - *lastRunAt_ < kInCallGapMs) return;
  }
  // Both marks are set at the start of a request, so a failed one also waits for new lines and the
  // gap.
  lastCount_ = int(lines.size());
  lastRunAt_ = now;
  InCallAssistantState next = state_;
  next.busy = true;
  next.errorKey.clear();
  setState(std::move(next));
  const QString text = clampAiInput(call::captions::captionTranscriptText(lines, them_, you_), true);
  platform::detach(ask(text, generation_), QStringLiteral("[ondevice] in-call assistant"));
}

QCoro::Task<void> InCallAssistant::ask(QString text, int generation) {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<OnDeviceAiBridge> bridge = bridge_;
  std::optional<QString> answer;
  std::optional<OnDeviceAiFailure> failure;
  try {
    QCoro::Task<QString> asking = bridge->generate(inCallAssistantPrompt(tag_), text, tag_);
    answer = co_await std::move(asking);
  } catch (const OnDeviceAiFailure& e) {
    failure = e;
  }
  // The flag is tested first because the other conditions read members.
  if (!*alive || disposed_ || !state_.on || generation != generation_) co_return;
  InCallAssistantState next = state_;
  next.busy = false;
  if (answer) {
    const QStringList lines = parseAiBullets(*answer);
    // An answer without a usable line leaves the earlier notes standing.
    if (!lines.isEmpty()) next.suggestions = lines;
  } else if (failure) {
    next.errorKey = onDeviceAiErrorKey(*failure);
  }
  setState(std::move(next));
}

}  // namespace tarn::ai
