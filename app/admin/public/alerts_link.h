#pragma once
// What features above the console use of its tab gate: where a tapped alert notification leads
// (alertsNotificationLocation).
#include "app/admin/people/console/admin_gate.h"
