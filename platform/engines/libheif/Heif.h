#pragma once

// What the HEIC encoder and decoder share of libheif: its one-time start and owning pointers.

#include <libheif/heif.h>

#include <memory>
#include <mutex>

namespace zorv::heif {

// libheif loads its plug-ins once; the count it keeps is never given back, so they stay for
// the life of the process.
inline void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

template <class T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};

using Context = std::unique_ptr<heif_context, Deleter<heif_context, heif_context_free>>;
using Handle = std::unique_ptr<heif_image_handle, Deleter<const heif_image_handle, heif_image_handle_release>>;
using Image = std::unique_ptr<heif_image, Deleter<const heif_image, heif_image_release>>;
using Encoder = std::unique_ptr<heif_encoder, Deleter<heif_encoder, heif_encoder_release>>;
using EncodingOptions
    = std::unique_ptr<heif_encoding_options, Deleter<heif_encoding_options, heif_encoding_options_free>>;
using DecodingOptions
    = std::unique_ptr<heif_decoding_options, Deleter<heif_decoding_options, heif_decoding_options_free>>;

} // namespace zorv::heif
