#include "app/auth/ui/sign_in_servers.h"

#include "app/auth/ui/keyed_text_list.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/accounts/server_address.h"
#include "app/core/http/client_chain.h"
#include "app/platform/async/detach.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace tarn::auth {

SignInServers::SignInServers(SignInScreenState& form)
    : QObject(&form),
      form_(form),
      knownList_(std::make_unique<KeyedTextList>()),
      providerList_(std::make_unique<KeyedTextList>()) {
  probe_ = [](QString url) { return probeSignInOptions(core::buildPlainClient(), std::move(url)); };
  connect(&known_, &KnownServers::changed, this, &SignInServers::showKnown);
}

SignInServers::~SignInServers() = default;

QObject* SignInServers::knownObject() const { return knownList_.get(); }
QObject* SignInServers::ssoProvidersObject() const { return providerList_.get(); }

void SignInServers::showKnown() {
  QList<KeyedText> rows;
  for (const QString& url : known_.servers()) rows.append(KeyedText{url, core::serverHostPort(url)});
  knownList_->setItems(rows);
}

void SignInServers::refresh() {
  const std::optional<QString> url = form_.serverField()->validUrl();
  if (probed_ && url == probedUrl_) return;
  probed_ = true;
  probedUrl_ = url;
  if (!url || !probe_) {
    apply(SignInOptions{});
    return;
  }
  platform::detach(load(), QStringLiteral("[auth] sign-in options"));
}

QCoro::Task<void> SignInServers::load() {
  const std::optional<QString> url = probedUrl_;
  if (!url || !probe_) co_return;
  QPointer<SignInServers> self(this);
  const SignInOptions options = co_await probe_(*url);
  // Only the answer for the address the field still names counts.
  if (!self || probedUrl_ != url) co_return;
  apply(options);
}

void SignInServers::apply(const SignInOptions& options) {
  QList<KeyedText> rows;
  for (const SsoProvider& p : options.providers) {
    const bool seen = std::any_of(rows.cbegin(), rows.cend(), [&](const KeyedText& r) { return r.key == p.id; });
    if (!seen) rows.append(KeyedText{p.id, p.name});
  }
  providerList_->setItems(rows);
  if (options == options_) return;
  options_ = options;
  emit changed();
}

}  // namespace tarn::auth
