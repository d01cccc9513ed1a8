/*
 * Turns the picked assumptions into a ForwardingPreviewKey and follows the provider for that key.
 * The setters edit a copy of key_ and hand it to ask(), which stores it, tells the view and, once
 * start() has run, swaps the subscription. Answers come back through show(), which rebuilds the
 * sections.
 */
#include "app/callscreen/forwarding_preview_state.h"

#include "app/callscreen/call_ui_texts.h"

namespace tarn::call::ui {

ForwardingPreviewState::ForwardingPreviewState(QObject* parent) : platform::ViewModel(parent) {}

QString ForwardingPreviewState::text(const QString& key, const QVariantMap& args) const { return appText(key, args); }

void ForwardingPreviewState::start() {
  if (started_) return;
  started_ = true;
  ask(key_);
}

void ForwardingPreviewState::setStatusId(const QString& id) {
  ForwardingPreviewKey next = key_;
  next.statusId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
  ask(next);
}

void ForwardingPreviewState::setCaller(const QString& wire) {
  const auto caller = types::fromWire<types::CallerDto>(wire);
  // An unreadable caller keeps the current choice and sends no signal.
  if (caller == types::CallerDto::unknownValue) return;
  ForwardingPreviewKey next = key_;
  next.caller = caller;
  ask(next);
}

void ForwardingPreviewState::setOffline(bool offline) {
  ForwardingPreviewKey next = key_;
  next.registered = !offline;
  ask(next);
}

void ForwardingPreviewState::setInCall(bool inCall) {
  ForwardingPreviewKey next = key_;
  next.inCall = inCall;
  ask(next);
}

void ForwardingPreviewState::ask(ForwardingPreviewKey key) {
  // Compared before the move below, which overwrites key_.
  const bool same = key == key_;
  key_ = std::move(key);
  if (!same) emit inputChanged();
  // Before start() a change is only remembered. Afterwards an unchanged key asks again only when
  // no subscription is active.
  if (!started_ || (same && subscription_.isActive())) return;
  // Dropping the earlier listener lets its explanation go; switching back asks again.
  subscription_.cancel();
  ++requests_;
  const auto& provider = forwardingPreviewProvider(key_);
  subscription_ = container().listen(provider, [this](const platform::AsyncValue<ForwardingPreview>& v) { show(v); });
  // Shows the state the provider has now, without waiting for the listener's next call.
  show(container().read(provider));
}

void ForwardingPreviewState::show(const platform::AsyncValue<ForwardingPreview>& v) {
  loading_ = v.isLoading();
  // An error still held while a new load runs counts as loading.
  failed_ = !loading_ && v.hasError();
  sections_.clear();
  if (v.isData() && v.hasValue()) {
    const QList<PreviewSection> sections =
        renderForwardingPreview(v.value(), [](const QString& k, const QVariantMap& a) { return appText(k, a); });
    for (const PreviewSection& s : sections)
      sections_.append(QVariantMap{{QStringLiteral("title"), s.title}, {QStringLiteral("lines"), s.lines}});
  }
  emit changed();
}

}  // namespace tarn::call::ui
