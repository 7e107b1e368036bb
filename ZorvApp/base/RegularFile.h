#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zorv {

// Reads a whole stored document: only a regular file (a pipe or a device could block or never
// end) of at most `maxBytes`. Nothing for anything else or when reading fails. Thread-safe.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);

} // namespace zorv
