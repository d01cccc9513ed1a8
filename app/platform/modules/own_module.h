#pragma once
// The app's own modules: shared libraries of this build (libtarn_*.so in its lib/ folder) that
// hold libraries the app needs only on some paths, so that a start that does not take those
// paths never loads them.

namespace tarn::platform {

// The module's entry `symbol`, from `fileName` beside the binary that holds this code (libApp in
// lib/, or a program in bin/ beside lib/), never from a search path that another can set. Opened
// once and kept for the process's life; null (and said once in the log) when it cannot be had.
void* ownModuleEntry(const char* fileName, const char* symbol);

}  // namespace tarn::platform
