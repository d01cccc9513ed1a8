#pragma once
// What features above the console use of its people area: the one error language of console
// calls (adminErrorKey, isOutdatedServerError), the free extension number (suggestExtensionNumber)
// and the user and extension lists of the console (loadUserRows, loadExtensionRows).
#include "app/admin/people/console/admin_errors.h"
#include "app/admin/people/users/admin_extension_search.h"
#include "app/admin/people/users/admin_users.h"
