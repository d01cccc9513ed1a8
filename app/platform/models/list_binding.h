#pragma once
// Shows a provider's list in a KeyedListModel: the model takes the provider's list now and at
// each change, until the returned Subscription ends (end it before the model goes). The
// provider's value is a QList<T>, or a projection of another value through select():
//
//   subscription_ = bindList(container(), select(accountListProvider, accountRows), rows_);
//
// A list with a repeated key leaves the rows as they were; the refusal goes to the
// unhandled-error hook (app/platform/async/detach.h) with the provider's name.

#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"

namespace tarn::platform {

template <typename T, typename K, typename P>
[[nodiscard]] Subscription bindList(ProviderContainer& container, const P& provider, KeyedListModel<T, K>& model) {
  model.setItems(container.read(provider));
  return container.listen(provider, [&model](const QList<T>& items) { model.setItems(items); });
}

}  // namespace tarn::platform
