/*
 * Supplies the number of new phones on this subnet, and the two providers it draws on: the counts
 * stored by subnet prefix and the shared LanTools. The count provider checks the permission first,
 * then passes everything it watches to countNewPhones(), which compares the stored count with the
 * server's list. Because it watches them, a change of permissions, tools, stored counts or API
 * client computes the number again.
 */
#include "app/settings/deskphones/new_phones_count.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/state/permission_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/settings/deskphones/desk_phone_service.h"
#include "app/settings/deskphones/discovered_phones.h"
#include "app/settings/deskphones/lan_parsers.h"

#include <algorithm>

namespace tarn::settings {

const platform::StateProvider<LanPhoneCounts> lanPhoneCountsProvider(QStringLiteral("lanPhoneCountsProvider"),
                                                                     [](platform::Ref&) { return LanPhoneCounts{}; });
const platform::Provider<std::shared_ptr<LanTools>> lanToolsProvider(QStringLiteral("lanToolsProvider"),
                                                                     [](platform::Ref&) {
                                                                       return std::make_shared<LanTools>();
                                                                     });

namespace {

QCoro::Task<int> countNewPhones(std::shared_ptr<LanTools> tools, LanPhoneCounts stored,
                                std::shared_ptr<core::ApiClient> api, const platform::Clock* clock) {
  // The inner coroutine captures this one's parameters by reference; that holds because this frame
  // stays alive until the await below is done.
  QCoro::Task<int> counting = platform::valueOr(
      [&]() -> QCoro::Task<int> {
        QCoro::Task<bool> checking = lanConnectionCheck();
        const bool up = co_await std::move(checking);
        if (!up || !tools) co_return 0;
        const std::optional<LanSubnet> subnet = buildLanSubnet(tools->listLanAddresses());
        if (!subnet) co_return 0;
        int found = 0;
        // Without a client or a clock only the stored count is used.
        if (api && clock) {
          DeskPhoneService service(api, *clock);
          QCoro::Task<QList<FoundPhone>> listing = service.listServerPhones();
          const QList<FoundPhone> known = co_await std::move(listing);
          found = int(std::count_if(known.begin(), known.end(),
                                    [&](const FoundPhone& p) { return subnet24(p.addr) == subnet->prefix; }));
        }
        // The larger, not the sum, because one phone can be in both: 3 stored and 2 from the
        // server give 3, not 5. A subnet with nothing stored counts as 0.
        const int counted = std::max(stored.value(subnet->prefix, 0), found);
        co_return counted;
      },
      0, "settings.deskphones", "no count: the row falls back to its hint");
  co_return co_await std::move(counting);
}

}  // namespace

const platform::FutureProvider<int> newDeskPhonesCountProvider(
    QStringLiteral("newDeskPhonesCountProvider"), [](platform::Ref& ref) -> QCoro::Task<int> {
      if (!ref.watch(types::permissionsProvider).has(QStringLiteral("devices:write"))) co_return 0;
      // Everything is taken from ref before the first await. The clock is read, not watched, so it
      // never triggers a new count.
      QCoro::Task<int> counting = countNewPhones(ref.watch(lanToolsProvider), ref.watch(lanPhoneCountsProvider),
                                                 ref.watch(core::apiClientProvider), ref.read(core::clockProvider));
      const int count = co_await std::move(counting);
      co_return count;
    });

}  // namespace tarn::settings
