#pragma once
// The people and own-status parts of the offline layer: the directory, phone books, contacts and
// favourites kept for offline reading, and the status and presence changes queued while the
// server is away (their optimistic replies). App registers them before main(); tests call
// registerContactsOffline().

namespace tarn::contacts {

void registerContactsOffline();

}  // namespace tarn::contacts
