#pragma once
// The SMS thread list as the messages hub's "sms" source, and the overrides that put it there
// (rows open "/sms/<id>"). Threading: event loop only.

#include "app/chat/public/hub_sources.h"
#include "app/inbox/sms/sms_notifier.h"

#include <vector>

namespace tarn::inbox {

chat::hub::HubSourceList hubSmsSource(const SmsListState& state, bool active);
std::vector<platform::Override> smsHubOverrides();

}  // namespace tarn::inbox
