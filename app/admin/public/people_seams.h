#pragma once
// What features above the console use of its people area: the one error language of console
// calls (adminErrorKey, isOutdatedServerError) and the free extension number (suggestExtensionNumber).
#include "app/admin/people/console/admin_errors.h"
#include "app/admin/people/users/admin_users.h"
