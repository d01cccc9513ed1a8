#pragma once
// The requests of every HttpClient on this thread that are still under way, for a teardown.
//
// endRequestsInFlight() ends each of them (stream bodies included): it fails with kind cancel at
// once, and the coroutine waiting on it runs on from the call, not from a later turn of the
// event loop. A teardown calls it while whoever started the requests is still whole, so their
// coroutines end through their own error paths and none is left suspended (its frame lost) or
// resumed later into an owner already gone. Requests that those coroutines start on their way
// out are ended too.

namespace tarn::platform {

void endRequestsInFlight();
// How many requests (stream bodies included) are under way on this thread.
int requestsInFlight();

}  // namespace tarn::platform
