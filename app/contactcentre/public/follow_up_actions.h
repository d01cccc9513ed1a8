#pragma once
// What features above the contact centre use of it: a follow-up notice's action, which snoozes
// (or completes) the call's overdue follow-ups and reloads their list
// (applyFollowUpNotificationAction).
#include "app/contactcentre/agent/agent_services.h"
