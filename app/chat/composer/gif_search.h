#pragma once
// The outside GIF provider: whether the server offers it (GET /api/v1/chat/gifs, with the key it
// issues, held in memory only), its public search (trending or search, for GIFs or stickers, 24
// a page by offset) and the reading of its replies. The provider is called with a client of its
// own (8 s to connect, 12 s for the reply) that carries none of the user's credentials; its
// version 1 base address is a setting (`gifApiBaseProvider`, gif_view.h).
// Pictures of the provider are loaded only from the provider's hosts (gifPictureUrl).
// Threading: event loop only.

#include "app/chat/message/gif_view.h"
#include "app/chat/model/chat_message.h"
#include "app/platform/state/provider.h"

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}
namespace tarn::platform {
class HttpClient;
}

namespace tarn::chat {

struct GifProviderSettings {
  bool enabled = false;
  QString provider;
  QString rating;
  std::optional<QString> apiKey;
  bool operator==(const GifProviderSettings&) const = default;
};

// The settings when the provider is on and has a key; none otherwise.
std::optional<GifProviderSettings> usableGifSettings(const QJsonValue& reply);
// GET /api/v1/chat/gifs through the account's client; none on any failure.
QCoro::Task<std::optional<GifProviderSettings>> fetchGifSettings(std::shared_ptr<core::ApiClient> api);

enum class GifKind { gifs, stickers };

struct GifItem {
  QString id;
  QString title;
  QString url;
  int width = 0;
  int height = 0;
  QString previewUrl;
  std::optional<QString> stillUrl;
  std::optional<QString> onsentUrl;
  bool sticker = false;
  bool operator==(const GifItem&) const = default;
};

struct GifPage {
  QList<GifItem> items;
  std::optional<int> nextOffset;
};

// An integer as is, a text read as a decimal integer, anything else 0.
int lenientInt(const QJsonValue& value);
std::optional<GifItem> parseGifItem(const QJsonValue& element, bool sticker);
GifPage parseGifSearchReply(const QJsonValue& reply, bool sticker);
ChatGif toChatGif(const GifItem& item);

// The request of one page: its path under the base ("gifs/search", "stickers/trending") and its
// query in the provider's order.
QString gifSearchPath(GifKind kind, const QString& query);
QList<std::pair<QString, QString>> gifSearchQuery(const GifProviderSettings& settings, const QString& query,
                                                  int offset);

inline constexpr int kGifPageSize = 24;

class GifSearchClient {
 public:
  GifSearchClient(QString apiBase, GifProviderSettings settings);
  ~GifSearchClient();
  // Throws HttpException on a transport failure or a refused status.
  QCoro::Task<GifPage> fetch(GifKind kind, QString query, int offset);
  // A send reported to the provider: GET of its report address with "ts" (ms since the epoch).
  QCoro::Task<void> report(QUrl url);
  const GifProviderSettings& settings() const { return settings_; }

 private:
  QString base_;
  GifProviderSettings settings_;
  std::shared_ptr<platform::HttpClient> http_;
};

}  // namespace tarn::chat
