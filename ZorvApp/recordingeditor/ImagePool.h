#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zorv {

// Memory for a stream of same-sized pictures, handed out again once every copy of the image it
// went into is gone: full-size pictures then cost neither an allocation, nor zero-filling, nor
// fresh pages to fault in, each time. Rows start on 64-byte boundaries with room to spare after
// the last, as FFmpeg's converters write whole blocks. Thread-safe; images may outlive the pool.
class ImagePool {
public:
    ImagePool(QSize size, QImage::Format format);
    ~ImagePool();
    ImagePool(const ImagePool&) = delete;
    ImagePool& operator=(const ImagePool&) = delete;

    struct Taken {
        QImage image; // null without memory
        // The memory held an image of this pool before, and still holds its pixels.
        bool reused = false;
    };
    Taken take();

    QSize size() const { return size_; }
    std::size_t stride() const { return stride_; }
    // The bytes of one picture's memory, the spare room after its last row included.
    std::size_t bytes() const { return bytes_; }
    static constexpr std::size_t kAlignment = 64;

private:
    struct Shelf;

    QSize size_;
    QImage::Format format_;
    std::size_t stride_ = 0;
    std::size_t bytes_ = 0;
    std::shared_ptr<Shelf> shelf_;
};

} // namespace zorv
