#pragma once
// The demo feature's session part writes what the shell told it here, one line per event
// ("made", "signedIn <account>", "accountSwitched <account>", "signedOut", "lifecycle <n>",
// "destroyed"), and puts a note of its own into the run's container.

#include "app/platform/state/provider.h"

#include <QtCore/QStringList>

namespace tarn::demo {

QStringList& demoSessionLog();
// "unset" unless the demo part's overrides put it in.
extern const platform::Provider<QString> demoNoteProvider;

}  // namespace tarn::demo
