/*
 * Fills the blocklist's form with a contact's number and, once the form reports a save,
 * invalidates the blocklist provider so that the stored rule shows up there.
 */
#include "app/recents/contact_block.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/history/recents_providers.h"

namespace tarn::contacts {

ContactBlockState::ContactBlockState(QObject* parent) : ViewModel(parent) {
  // The form gets a callback, so the client is looked up when the form asks.
  form_ = new recents::CallBlockForm([this] { return container().read(core::apiClientProvider); }, this);
  connect(form_, &recents::CallBlockForm::saved, this, [this] { container().invalidate(recents::callBlocksProvider); });
}

ContactBlockState::~ContactBlockState() = default;

bool ContactBlockState::begin(const QString& number) {
  if (number.trimmed().isEmpty()) return false;
  form_->begin(recents::quickBlockDraft(number.trimmed(), types::BlockSource::contact));
  return true;
}

}  // namespace tarn::contacts
