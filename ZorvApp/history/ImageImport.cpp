#include "ZorvApp/history/ImageImport.h"

#include "ZorvApp/base/Log.h"

namespace zorv {

void ImageImport::openFile()
{
    logNotAvailable("opening a file");
}

void ImageImport::open(const QString& path)
{
    logNotAvailable("opening " + path);
}

void ImageImport::open(const QImage&)
{
    logNotAvailable("opening an image");
}

} // namespace zorv
