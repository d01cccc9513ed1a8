#pragma once
// The server's text catalogue endpoints, over a plain HTTP client (no authentication, no
// offline layer, no language header). Each request is capped at 4 s to send and 4 s to receive;
// transport failures read as nothing known, so the shipped texts keep working.

#include "app/core/l10n/catalogues.h"
#include "app/core/l10n/locales.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarn::platform {
class HttpClient;
}

namespace tarn::core {

inline constexpr std::chrono::milliseconds kI18nRequestTimeout{4000};

// The object of i18nApiProvider.
struct I18nApi {
  std::shared_ptr<platform::HttpClient> client;
  std::function<QString()> baseUrl;  // read at every call
};

// A client without interceptors, for the i18n requests.
std::shared_ptr<platform::HttpClient> makeI18nHttpClient();

// GET {base}/api/v1/i18n/{tag}?surface=app&layers=true; none without a base URL, for a tag that
// is empty, "." or "..", or on a transport failure.
QCoro::Task<std::optional<ServerTexts>> fetchServerTexts(I18nApi api, QString tag);

// GET {base}/api/v1/i18n: the uploaded languages; empty without a base URL or on a transport failure.
QCoro::Task<std::vector<ServerLocale>> fetchServerLocales(I18nApi api);

// The delegate's fetcher over an I18nApi.
ServerTextsFetcher serverTextsFetcher(I18nApi api);

}  // namespace tarn::core
