#pragma once
// A GIF or sticker in a message: its box (from its own aspect ratio within the bounds of its
// kind), where its picture comes from, and the view map the bubble's QML reads.
// Pictures of the outside provider load only from its hosts: over https on the default port
// without user information, or from this computer (a stand-in provider) when its host is one of
// them.

#include "app/chat/model/chat_message.h"
#include "app/platform/state/provider.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

// The outside GIF provider's version 1 base address (a setting): TARN_GIF_API_BASE when set,
// else the stand-in server's provider for the dev flavour, else the provider's public address.
extern const platform::StateProvider<QString> gifApiBaseProvider;
QString defaultGifApiBase();
// The hosts its pictures may come from: the base address's host, and the public provider's
// media hosts when the base is the public one.
QSet<QString> gifPictureHosts(const QString& apiBase);

QSizeF gifBubbleSize(const ChatGif& gif);
std::optional<QString> gifPictureUrl(const QString& url, const QSet<QString>& hosts);
// A data URL of PNG, GIF, WebP or JPEG bytes (by their content); "" for anything else.
QString imageDataUrl(const QByteArray& bytes);
// The key of a server sticker's picture among a screen's images ("st:" + id).
QString stickerImageKey(const QString& stickerId);
// The key of a provider's picture among them ("gif:" + its address).
QString gifImageKey(const QString& url);
// A provider's picture comes through the app's HTTP client, never the QML engine's network
// access: no Authorization, at most kMaxGifPictureBytes, 10 s to connect and between chunks.
// A data URL of the picture; "" when it fails or is not an image.
inline constexpr qint64 kMaxGifPictureBytes = 8 * 1024 * 1024;
QCoro::Task<QString> fetchGifPicture(QString url);

// {key, id, width, height, sticker, animated, source, still, playKey, unavailable, loading,
// labelKey, title}: source is the picture as a data URL from `images` ("" while it loads or
// when it cannot be shown), still the still frame ("" without one); animated for a provider's.
QVariantMap gifView(const ChatGif& gif, const QSet<QString>& hosts, const QHash<QString, QString>& images);

}  // namespace tarn::chat
