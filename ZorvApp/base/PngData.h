#pragma once

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <future>
#include <optional>

namespace zorv {

// A PNG being made on a worker thread; several consumers may wait for the same one.
using PendingPng = std::shared_future<std::optional<QByteArray>>;

// The application's one PNG writer, over the project's own encoder. Thread-safe.
namespace PngData {
// PNG of the image recording 72 × scale dots per inch; nothing when it can't be encoded, or
// once `stop` is raised.
std::optional<QByteArray> encode(const QImage& image, double scale, const std::atomic<bool>* stop = nullptr);
// `encode` started on the encoding pool.
PendingPng start(const QImage& image, double scale);
} // namespace PngData

} // namespace zorv
