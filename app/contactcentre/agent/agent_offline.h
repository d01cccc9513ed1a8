#pragma once
// The agent's lists kept for offline reading (in the messages section: the agent's queues and
// message alerts). App registers them before main(); tests call registerAgentOffline().

namespace tarn::contactcentre {

void registerAgentOffline();

}  // namespace tarn::contactcentre
