#pragma once
// An own sticker from a picture: decoded (format from the data), turned upright by its EXIF
// orientation, the centred square cut out and scaled to at most 512 px, written as PNG (Paeth
// filter, compression 9) and made smaller (each side × 0.8, from the source again) until it
// fits 512 KiB; a side of 96 px or less that still does not fit gives up.
// makeStickerPng is plain data in and out, so it runs on a worker; makeStickerPngOnWorker runs
// it on the global pool and resumes on the event loop.

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QImage;

namespace tarn::chat {

inline constexpr qsizetype kStickerPngMax = 524288;
inline constexpr int kStickerSide = 512;

// The PNG of an image as the sticker store takes it (empty when it cannot be written).
QByteArray stickerPng(const QImage& image);
// The sides tried from a start side: side, side × 0.8 rounded, … while above 96, then the first
// at or below 96 (that one is tried too).
QList<int> stickerSides(int start);
// `encode` stands in for the encoder in tests (it is given each square to write).
std::optional<QByteArray> makeStickerPng(const QByteArray& picture,
                                         const std::function<QByteArray(const QImage&)>& encode = stickerPng);
QCoro::Task<std::optional<QByteArray>> makeStickerPngOnWorker(QByteArray picture);

}  // namespace tarn::chat
