/*
 * Maps console failures to text keys through the shared core rules, with adminErrorText trying the
 * playback texts first.
 */
#include "app/admin/people/console/admin_errors.h"

#include "app/call/public/audio_playback.h"
#include "app/core/http/console_errors.h"

namespace tarn::admin {

bool isOutdatedServerError(const core::ApiError& error) { return core::isOutdatedServerError(error); }

QString adminErrorKey(const core::ApiError& error) { return core::consoleErrorKey(error); }

QString adminErrorKey(std::exception_ptr thrown) { return adminErrorKey(core::toApiError(std::move(thrown))); }

QString adminErrorText(const AdminTextLookup& text, std::exception_ptr thrown) {
  // thrown is not moved here, because the next line still needs it when there is no playback text.
  if (std::optional<QString> playback = call::playbackErrorText(text, thrown)) return *playback;
  return text(adminErrorKey(std::move(thrown)), {});
}

}  // namespace tarn::admin
