#pragma once
// The calls section of the offline cache: the call history, the voicemail (its audio kept as
// bytes) and the recordings. App registers it before main(); tests call registerRecentsOffline().

namespace tarn::recents {

void registerRecentsOffline();

}  // namespace tarn::recents
