#pragma once
// The app's caller lookup: core::callerIdentityProvider over the account's phonebooks, the
// colleague directory, the stored profile photos and (once allowed) the computer's address book.
// The lookup keeps what it read when it was built; the provider is built again when the
// account, the directory or the photo folder changes.

#include "app/core/identity/caller_identity.h"
#include "app/platform/state/provider.h"

namespace tarn::contacts {

core::CallerIdentityLookup appCallerIdentity(platform::Ref& ref);

// Replaces the party-only lookup with appCallerIdentity.
platform::Override callerIdentityOverride();

}  // namespace tarn::contacts
