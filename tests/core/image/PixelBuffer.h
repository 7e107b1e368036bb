#pragma once

// Test images for the pixel analysis: an RGBA8 buffer placed so that its last byte is the last
// readable byte before a page the process may not touch, so a read past the end crashes the
// test instead of passing unnoticed.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>

namespace zorv::testing {

class GuardedPixels {
public:
    GuardedPixels(int width, int height, std::size_t extraBytes = 0)
        : width_(width)
        , height_(height)
        , size_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 + extraBytes)
    {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (size_ + page_ - 1) / page_;
        mapped_ = (dataPages + 1) * page_;
        void* base = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        base_ = static_cast<std::uint8_t*>(base);
        mprotect(base_ + dataPages * page_, page_, PROT_NONE);
        data_ = base_ + dataPages * page_ - size_;
    }
    ~GuardedPixels() { munmap(base_, mapped_); }
    GuardedPixels(const GuardedPixels&) = delete;
    GuardedPixels& operator=(const GuardedPixels&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    std::span<const std::uint8_t> bytes() const { return { data_, size_ }; }
    // All bytes of the buffer, pixels and any extra bytes past them.
    std::uint8_t* data() { return data_; }

    void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
    {
        std::uint8_t* p = data_ + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x) * 4;
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
    void fill(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                set(x, y, r, g, b, a);
    }

private:
    int width_;
    int height_;
    std::size_t size_;
    std::size_t page_ = 0;
    std::size_t mapped_ = 0;
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
};

} // namespace zorv::testing
