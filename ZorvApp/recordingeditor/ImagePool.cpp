/*
 * Hands out images over reusable, aligned blocks of memory. The constructor computes the row
 * stride and block size once. `take` pops a spare block under the shelf's mutex, or allocates a
 * new one. Each image's clean-up pushes its block back. The shelf is shared by the pool and every
 * lent image, so a block freed after the pool is gone still has somewhere to go.
 */
#include "ZorvApp/recordingeditor/ImagePool.h"

#include "platform/process/ProcessHeap.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace zorv {

// The memory not in use. Images hold it through their clean-up, so it outlives the pool.
struct ImagePool::Shelf {
    struct Free {
        void operator()(std::uint8_t* memory) const { std::free(memory); }
    };
    using Memory = std::unique_ptr<std::uint8_t, Free>;
    std::mutex mutex;
    std::vector<Memory> spare;
};

ImagePool::ImagePool(QSize size, QImage::Format format)
    : size_(size)
    , format_(format)
    , shelf_(std::make_shared<Shelf>())
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // An empty size or a pixel depth that isn't whole bytes leaves `bytes_` at 0, and `take` then
    // gives only null images.
    if (size.width() < 1 || size.height() < 1 || depth % 8 != 0)
        return;
    const std::size_t row = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(depth / 8);
    // For example, width 100 at 32 bits gives a row of 400, which rounds up to a stride of 448.
    // Height 10 then gives 4480 + 64 = 4544 bytes.
    stride_ = (row + kAlignment - 1) / kAlignment * kAlignment;
    bytes_ = stride_ * static_cast<std::size_t>(size.height()) + kAlignment;
}

ImagePool::~ImagePool() = default;

ImagePool::Taken ImagePool::take()
{
    if (bytes_ == 0)
        return {};
    Shelf::Memory memory;
    {
        std::lock_guard lock(shelf_->mutex);
        if (!shelf_->spare.empty()) {
            memory = std::move(shelf_->spare.back());
            shelf_->spare.pop_back();
        }
    }
    // Reused blocks keep their previous picture, so the caller knows the pixels are not blank.
    const bool reused = memory != nullptr;
    if (!memory)
        memory.reset(static_cast<std::uint8_t*>(allocatePicture(bytes_)));
    if (!memory)
        return {};
    struct Lent {
        Shelf::Memory memory;
        std::shared_ptr<Shelf> shelf;
    };
    // The clean-up function owns `lent` from here on. Its copy of `shelf_` keeps the shelf alive
    // while the image exists.
    auto* lent = new Lent { std::move(memory), shelf_ };
    QImage image(
        lent->memory.get(), size_.width(), size_.height(), static_cast<qsizetype>(stride_), format_,
        [](void* info) {
            // Retaking ownership deletes `Lent` after its block has been shelved, whichever thread
            // drops the last image copy.
            std::unique_ptr<Lent> back(static_cast<Lent*>(info));
            std::lock_guard lock(back->shelf->mutex);
            back->shelf->spare.push_back(std::move(back->memory));
        },
        lent);
    return { std::move(image), reused };
}

} // namespace zorv
