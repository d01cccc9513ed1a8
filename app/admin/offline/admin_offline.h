#pragma once
// The administration console's section of the offline cache: the company's records it lists.
// App registers it before main(); tests call registerAdminOffline().

namespace tarn::admin {

void registerAdminOffline();

}  // namespace tarn::admin
