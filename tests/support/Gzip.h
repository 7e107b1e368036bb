/*
 * Compresses a byte array into a gzip stream in memory with zlib, using one deflate call with
 * Z_FINISH into a buffer sized by deflateBound for the worst case.
 */
#pragma once

#include <QByteArray>

#include <zlib.h>

namespace zorv::test {

// `bytes` as a gzip stream (the form of .svgz files).
inline QByteArray gzipped(const QByteArray& bytes)
{
    z_stream stream {};
    // A window of 16 + MAX_WBITS makes zlib write a gzip header and trailer instead of a zlib one.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the worst-case buffer down to what deflate actually wrote.
    out.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace zorv::test
