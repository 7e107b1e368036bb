#include "ZorvApp/capture/TextRecognitionService.h"

#include "ZorvApp/base/QtBridge.h"
#include "platform/engines/TextRecognizer.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace zorv {

namespace {

// The thread yields to everything else of the machine's, for good: background pool threads do
// nothing else. Not the lowest share (nice 19) nor SCHED_IDLE: on a machine kept busy they
// would hardly run, captures would not become searchable, and a quit would wait for them.
void lowerThisThreadsShare()
{
    sched_param param {};
    (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
    // On Linux this sets the calling thread's nice value alone; it can't be raised again.
    (void)setpriority(PRIO_PROCESS, 0, 10);
}

} // namespace

struct TextRecognitionService::Readers {
    TextFactory makeText;
    CodesFactory makeCodes;
    std::once_flag made;
    std::shared_ptr<TextRecognizer> text;
    std::shared_ptr<BarcodeReader> codes;
    // The pixels of the last reading, kept for the next one's (readings the user waits for only).
    bool keepsPixels = false;
    std::mutex pixelsMutex;
    RgbaImage pixels;
    // Readings holding the kept pixels: they give them back, so a warm-up meanwhile has nothing
    // to ready.
    int lent = 0;

    // Thread-safe; a reading asked for meanwhile waits for it.
    void make()
    {
        std::call_once(made, [this] {
            if (makeText)
                text = makeText();
            if (makeCodes)
                codes = makeCodes();
        });
    }

    // Thread-safe. Starts the engine on a background pool thread before the thread yields: its
    // start can't be cancelled, so at a lowered share a quit could wait for it for minutes.
    void readyBackgroundThread()
    {
        thread_local bool ready = false;
        if (ready)
            return;
        ready = true;
        make();
        if (text)
            text->prepareThisThread();
        lowerThisThreadsShare();
    }

    // Thread-safe. Readies the memory of a reading of `size` pixels, when the readers keep it and
    // have none that large yet, by reading a blank image that size: its pixels stay for the next
    // reading, and the readers keep theirs.
    void warm(QSize size, const std::atomic<bool>& cancel)
    {
        if (!keepsPixels || !text || !codes || size.isEmpty())
            return;
        RgbaImage blank;
        {
            std::lock_guard lock(pixelsMutex);
            if (lent > 0 || pixels.pixels.capacity() >= static_cast<std::size_t>(size.width()) * size.height() * 4)
                return;
            blank = std::exchange(pixels, {});
        }
        blank = RgbaImage::reusing(std::move(blank), size.width(), size.height());
        std::fill(blank.pixels.begin(), blank.pixels.end(), 0);
        (void)recognizeText(*text, *codes, blank, &cancel);
        std::lock_guard lock(pixelsMutex);
        if (blank.pixels.capacity() > pixels.pixels.capacity())
            pixels = std::move(blank);
    }

    // Thread-safe. The image is let go once converted.
    Result read(QImage image, const std::atomic<bool>& cancel)
    {
        make();
        if (!text || !codes)
            return Unexpected(QStringLiteral("text recognition isn't available"));
        // A reading that overlaps another converts into fresh memory.
        RgbaImage spare;
        if (keepsPixels) {
            std::lock_guard lock(pixelsMutex);
            spare = std::exchange(pixels, {});
            ++lent;
        }
        RgbaImage rgba = toRgbaImage(image, std::move(spare));
        image = QImage();
        Expected<std::string, RecognitionFailure> found = recognizeText(*text, *codes, rgba, &cancel);
        if (keepsPixels) {
            std::lock_guard lock(pixelsMutex);
            --lent;
            if (rgba.pixels.capacity() > pixels.pixels.capacity())
                pixels = std::move(rgba);
        }
        if (!found)
            return Unexpected(QString::fromStdString(found.error().reason));
        return std::move(found).value();
    }
};

TextRecognitionService::TextRecognitionService(TextFactory makeText, CodesFactory makeCodes, QThreadPool& workers)
    : readers_(std::make_shared<Readers>())
    , workers_(workers)
    , context_(std::make_unique<QObject>())
{
    // Screen-sized memory is fresh from the system each time, and its page faults cost a
    // full-screen reading tens of milliseconds; the background path lets its memory go.
    readers_->keepsPixels = true;
    readers_->makeText = std::move(makeText);
    readers_->makeCodes = std::move(makeCodes);
}

TextRecognitionService::TextRecognitionService(TextFactory makeText, CodesFactory makeCodes, QThreadPool& workers,
    TextFactory makeBackgroundText, QThreadPool& background)
    : TextRecognitionService(makeText, makeCodes, workers)
{
    backgroundReaders_ = std::make_shared<Readers>();
    backgroundReaders_->makeText = std::move(makeBackgroundText);
    backgroundReaders_->makeCodes = std::move(makeCodes);
    background_ = &background;
}

TextRecognitionService::~TextRecognitionService()
{
    cancelAll();
}

void TextRecognitionService::cancelAll()
{
    for (const std::weak_ptr<std::atomic<bool>>& flag : flags_)
        if (const CancelFlag live = flag.lock())
            *live = true;
    flags_.clear();
}

TextRecognitionService::CancelFlag TextRecognitionService::tracked(CancelFlag cancel)
{
    if (!cancel)
        cancel = std::make_shared<std::atomic<bool>>(false);
    std::erase_if(flags_, [](const std::weak_ptr<std::atomic<bool>>& flag) { return flag.expired(); });
    flags_.push_back(cancel);
    return cancel;
}

void TextRecognitionService::recognize(const QImage& image, Completion done)
{
    // QImage shares its pixels, so nothing is copied for the worker but the conversion; held
    // apart, so the reading can let them go as soon as they are converted.
    auto pixels = std::make_shared<QImage>(image);
    start(
        workers_, readers_, false, [pixels](const std::atomic<bool>&) { return std::exchange(*pixels, QImage()); },
        nullptr, std::move(done));
}

void TextRecognitionService::prepare()
{
    // The first reading's memory is readied for the largest screen: fresh from the system, its
    // page faults cost a screen's reading tens of milliseconds.
    QSize largest;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QSize pixels = screen->size() * screen->devicePixelRatio();
        if (static_cast<qint64>(pixels.width()) * pixels.height()
            > static_cast<qint64>(largest.width()) * largest.height())
            largest = pixels;
    }
    workers_.start([readers = readers_, largest, cancel = tracked(nullptr)] {
        readers->make();
        readers->warm(largest, *cancel);
    });
}

void TextRecognitionService::recognizeInBackground(Source source, CancelFlag cancel, Completion done)
{
    if (!background_)
        return start(workers_, readers_, false, std::move(source), std::move(cancel), std::move(done));
    start(*background_, backgroundReaders_, true, std::move(source), std::move(cancel), std::move(done));
}

void TextRecognitionService::start(
    QThreadPool& pool, std::shared_ptr<Readers> readers, bool idle, Source source, CancelFlag cancel, Completion done)
{
    QPointer<QObject> context(context_.get());
    pool.start([context, readers = std::move(readers), idle, source = std::move(source),
                   cancel = tracked(std::move(cancel)), done = std::move(done)]() mutable {
        if (*cancel)
            return;
        if (idle)
            readers->readyBackgroundThread();
        QImage image = source(*cancel);
        source = nullptr;
        if (image.isNull() || *cancel)
            return;
        Result found = readers->read(std::move(image), *cancel);
        if (*cancel)
            return;
        QMetaObject::invokeMethod(
            context.data(), [done = std::move(done), found = std::move(found)]() mutable { done(std::move(found)); },
            Qt::QueuedConnection);
    });
}

} // namespace zorv
