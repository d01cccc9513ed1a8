#include "app/inbox/sms/new_sms_request.h"

#include "app/inbox/public/sms.h"

namespace tarn::inbox {

NewSmsRequestState::NewSmsRequestState(QObject* parent) : ViewModel(parent) {}

void NewSmsRequestState::start() {
  watch(newSmsRequestProvider, [this](const NewSmsRequest& r) {
    // What was asked before this view watched (or in another account's run) is not asked again.
    if (seen_ >= 0 && r.serial > seen_) emit requested(r.recipient);
    seen_ = r.serial;
  });
}

}  // namespace tarn::inbox
