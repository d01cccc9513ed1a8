// The people's services for the run: the caller lookup over the phonebooks and the directory,
// the colleagues' presence while a user session lasts, the right to manage the company phonebook
// (read early, so the settings list its tools at once), the contact sync's clean-up (for the
// whole run), the status's do-not-disturb mirror, and the user's statuses in the tray.
#include "app/contacts/caller_identity_sources.h"
#include "app/contacts/contact_sync.h"
#include "app/contacts/device_dnd_mirror.h"
#include "app/contacts/status_tray.h"
#include "app/core/directory/colleague_presence.h"
#include "app/core/directory/phonebook.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"

namespace tarn::contacts {

namespace {

class ContactsSession final : public shell::SessionPart {
 public:
  explicit ContactsSession(platform::ProviderContainer& container)
      : presenceFeed_(container.listen(presenceFeedProvider, [](bool) {})),
        phonebookRight_(container.listen(canManageCompanyPhonebookProvider, [](const platform::AsyncValue<bool>&) {})),
        contactSync_(container.listen(contactSyncControllerProvider, [](const ContactSyncState&) {})),
        channelSync_(container.listen(androidContactSyncControllerProvider, [](const ContactSyncState&) {})),
        dndMirror_(container.listen(deviceDndMirrorProvider, [](const std::shared_ptr<DeviceDndMirror>&) {})) {}

 private:
  // Kept read: the feed opens its stream while a user session lasts.
  platform::Subscription presenceFeed_;
  platform::Subscription phonebookRight_;
  platform::Subscription contactSync_;
  platform::Subscription channelSync_;
  // Kept read: the status follows the desktop's do-not-disturb where the host reports it.
  platform::Subscription dndMirror_;
};

class StatusTraySession final : public shell::SessionPart {
 public:
  explicit StatusTraySession(platform::ProviderContainer& container) { (void)container.read(statusTrayProvider); }
};

}  // namespace

}  // namespace tarn::contacts

TARN_FEATURE(contactsSession) {
  using namespace tarn;
  // The presence feed first (before the phone's part, order 30), as the shell kept it read
  // before any other service.
  r.run().addSessionPart(
      {QStringLiteral("contacts.presence"), 10,
       [](const shell::RunServices&) { return std::vector<platform::Override>{contacts::callerIdentityOverride()}; },
       [](platform::ProviderContainer& container, const shell::RunServices&) -> std::unique_ptr<shell::SessionPart> {
         return std::make_unique<contacts::ContactsSession>(container);
       }});
  // The statuses to choose from in the tray, after the tray's calls (order 40).
  r.run().addSessionPart(
      {QStringLiteral("contacts.status-tray"),
       50,
       {},
       [](platform::ProviderContainer& container, const shell::RunServices&) -> std::unique_ptr<shell::SessionPart> {
         return std::make_unique<contacts::StatusTraySession>(container);
       }});
}
