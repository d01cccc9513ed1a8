#include "app/contacts/vip_callers.h"

#include "app/core/history/starred.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

namespace tarn::contacts {

VipCallersState VipCallersNotifier::build(platform::Ref& ref) {
  // The recents' store, so both screens write with the one entity tag of the last load or save.
  store_ = ref.watch(recents::vipCallersStoreProvider);
  platform::detach(load(), QStringLiteral("[contacts] vip callers"));
  return {};
}

QCoro::Task<void> VipCallersNotifier::load() {
  const platform::AliveGuard alive = ref().alive();
  std::shared_ptr<recents::VipCallersStore> store = store_;
  if (!store) co_return;
  QCoro::Task<std::optional<QStringList>> loading =
      platform::valueOrNothing([&] { return store->load(); }, "contacts", "vip callers not loaded");
  const std::optional<QStringList> callers = co_await std::move(loading);
  if (!alive || !hasState() || !callers) co_return;
  setStateIfChanged(VipCallersState{true, *callers});
}

QCoro::Task<bool> VipCallersNotifier::toggle(QString number) {
  const platform::AliveGuard alive = ref().alive();
  std::shared_ptr<recents::VipCallersStore> store = store_;
  const std::optional<QString> n = recents::normaliseVipNumber(number);
  if (!store || !n || !state().loaded) co_return false;
  const QStringList before = state().callers;
  const std::optional<QStringList> next = recents::toggledVipList(before, *n, before.contains(*n));
  if (!next) co_return false;
  const quint64 change = ++changes_;
  setState(VipCallersState{true, *next});
  QCoro::Task<std::optional<QStringList>> saving =
      platform::valueOrNothing([&] { return store->save(*next); }, "contacts", "vip callers not saved");
  const std::optional<QStringList> stored = co_await std::move(saving);
  if (!alive || !hasState()) co_return false;
  // A later change is shown already; its save, queued behind this one, settles the list.
  if (change == changes_) setState(VipCallersState{true, stored.value_or(before)});
  co_return stored.has_value();
}

const platform::NotifierProvider<VipCallersNotifier> vipCallersProvider(QStringLiteral("vipCallersProvider"));

void toggleVipCaller(platform::ProviderContainer& container, const QString& number) {
  platform::detach(
      [](platform::ProviderContainer* c, QString n) -> QCoro::Task<void> {
        QCoro::Task<bool> toggling = c->readNotifier(vipCallersProvider).toggle(n);
        (void)co_await std::move(toggling);
      }(&container, number),
      QStringLiteral("[contacts] vip"));
}

}  // namespace tarn::contacts
