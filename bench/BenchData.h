#pragma once

// The run's private folder: benchmarks write data, settings and caches only under it.

#include <QString>

namespace zorv::bench {

inline QString& privateRoot()
{
    static QString root;
    return root;
}

// Whether `path` lies in the run's private folder.
inline bool isPrivate(const QString& path)
{
    return !privateRoot().isEmpty() && path.startsWith(privateRoot() + QLatin1Char('/'));
}

} // namespace zorv::bench
