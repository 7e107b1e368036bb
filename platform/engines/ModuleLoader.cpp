#include "platform/engines/ModuleLoader.h"

#include "core/util/Log.h"
#include "platform/engines/EngineBuild.h"
#include "platform/process/ProcessExit.h"
#include "platform/process/ProgramFolder.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace zorv {

namespace {

// The processor this program was built for, as ELF names it.
#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned kMachine = EM_PPC64;
#else
constexpr unsigned kMachine = EM_NONE; // unknown here: not checked
#endif

std::string machineName(unsigned machine)
{
    switch (machine) {
    case EM_X86_64:
        return "x86-64";
    case EM_AARCH64:
        return "ARM64";
    case EM_386:
        return "x86";
    case EM_ARM:
        return "ARM";
    case EM_RISCV:
        return "RISC-V";
    case EM_PPC64:
        return "POWER";
    default:
        return "machine " + std::to_string(machine);
    }
}

// A module has about a dozen; the extended count (PN_XNUM) is past this too.
constexpr unsigned kMaxProgramHeaders = 64;

// Reads the file and counts what it read: the cost of the check, which stays within its budget.
class FileReader {
public:
    explicit FileReader(int fd)
        : fd_(fd)
    {
    }
    bool readAt(void* into, std::size_t size, std::uint64_t offset)
    {
        const ssize_t got = pread(fd_, into, size, static_cast<off_t>(offset));
        if (got > 0)
            bytesRead_ += static_cast<std::uint64_t>(got);
        return got == static_cast<ssize_t>(size);
    }
    std::uint64_t bytesRead() const { return bytesRead_; }

private:
    int fd_;
    std::uint64_t bytesRead_ = 0;
};

std::string mebibytes(std::uint64_t bytes)
{
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
}

// The parts of the file the load segments map, each byte once: segments may share pages, and a
// crafted file may list the same bytes many times over.
std::vector<std::pair<std::uint64_t, std::uint64_t>> mappedRanges(const std::vector<ElfW(Phdr)>& segments)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (const ElfW(Phdr) & segment : segments)
        if (segment.p_type == PT_LOAD && segment.p_filesz > 0)
            ranges.emplace_back(segment.p_offset, segment.p_offset + segment.p_filesz);
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
    for (const auto& range : ranges) {
        if (!merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    return merged;
}

std::optional<std::string> checkOpened(int fd, FileReader& file)
{
    struct stat facts { };
    if (fstat(fd, &facts) != 0)
        return std::string(std::strerror(errno));
    if (!S_ISREG(facts.st_mode))
        return std::string("is not a regular file");
    const auto size = static_cast<std::uint64_t>(facts.st_size);
    ElfW(Ehdr) header {};
    if (size < sizeof header || !file.readAt(&header, sizeof header, 0)
        || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return std::string("is not a shared object (no ELF header)");
    const unsigned char ownClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    const unsigned char ownOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    if (header.e_ident[EI_CLASS] != ownClass || header.e_ident[EI_DATA] != ownOrder
        || (kMachine != EM_NONE && header.e_machine != kMachine))
        return "was built for another processor (" + machineName(header.e_machine) + ", this one is "
            + machineName(kMachine) + ")";
    if (header.e_type != ET_DYN)
        return std::string("is not a shared object");
    if (size > ModuleLoader::kMaxModuleBytes)
        return "is too large for a module (" + mebibytes(size) + ", where a module has at most "
            + mebibytes(ModuleLoader::kMaxModuleBytes) + ")";
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0)
        return std::string("is damaged (its program headers are unreadable)");
    if (header.e_phnum > kMaxProgramHeaders)
        return "is damaged (" + std::to_string(header.e_phnum) + " program headers, where a module has about a dozen)";
    const std::uint64_t tableEnd = header.e_phoff + std::uint64_t { header.e_phnum } * sizeof(ElfW(Phdr));
    if (header.e_phoff > size || tableEnd > size)
        return "is cut short (" + std::to_string(size) + " bytes; its program headers lie beyond them)";
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!file.readAt(segments.data(), segments.size() * sizeof(ElfW(Phdr)), header.e_phoff))
        return std::string("is damaged (its program headers are unreadable)");
    // Every part of the file a segment maps must be there: a page past the end faults when touched.
    std::uint64_t promised = 0;
    for (const ElfW(Phdr) & segment : segments) {
        if (segment.p_filesz == 0)
            continue;
        if (segment.p_offset > UINT64_MAX - segment.p_filesz)
            return std::string("is damaged (a segment lies beyond any file)");
        promised = std::max<std::uint64_t>(promised, segment.p_offset + segment.p_filesz);
    }
    if (promised > size)
        return "is cut short (" + std::to_string(size) + " bytes of the " + std::to_string(promised)
            + " its program headers promise)";
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges = mappedRanges(segments);
    std::uint64_t mapped = 0;
    for (const auto& [from, to] : ranges)
        mapped += to - from;
    if (mapped > ModuleLoader::kMaxMappedBytes)
        return "is damaged (its segments map " + mebibytes(mapped) + ", where a module maps at most "
            + mebibytes(ModuleLoader::kMaxMappedBytes) + ")";
    // Read now what dlopen will map: it runs under the dynamic linker's one lock, which every other
    // thread's dlopen (Qt's plug-ins among them) waits for, so a slow disk is better met here.
    std::vector<char> scratch(1 << 20);
    for (const auto& [from, to] : ranges) {
        for (std::uint64_t at = from; at < to;) {
            const std::size_t chunk = std::min<std::uint64_t>(scratch.size(), to - at);
            if (!file.readAt(scratch.data(), chunk, at))
                return std::string("is unreadable");
            at += chunk;
        }
    }
    return std::nullopt;
}

// One module's load, from its request to its outcome.
struct Load {
    std::optional<ModuleLoader::Outcome> outcome; // set once the load has ended
    std::vector<std::function<void(const ModuleLoader::Outcome&)>> waiting;
    std::thread worker; // the load; joined once it has ended, or abandoned with the process at quit
};

// Every module's load. Loads run on their own workers, outside the lock: a slow one holds up only
// those who wait for it.
class Loads {
public:
    ~Loads()
    {
        // Reached only where finish() was not called (tests): the loads end, then their workers go.
        std::vector<std::thread> workers;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return underWay() == 0; });
            for (auto& [file, load] : loads_)
                if (load.worker.joinable())
                    workers.push_back(std::move(load.worker));
        }
        for (std::thread& worker : workers)
            worker.join();
    }

    void load(const ModuleLoader::Request& request, std::function<void(const ModuleLoader::Outcome&)> done)
    {
        std::unique_lock lock(mutex_);
        Load& load = loads_[request.file];
        if (!load.outcome && givenUp_ && !load.worker.joinable())
            load.outcome = quitting(request.file);
        if (load.outcome) {
            const ModuleLoader::Outcome outcome = *load.outcome;
            lock.unlock();
            if (done)
                done(outcome);
            return;
        }
        if (done)
            load.waiting.push_back(std::move(done));
        if (!load.worker.joinable())
            load.worker = std::thread([this, request] { run(request); });
    }

    ModuleLoader::Outcome open(const ModuleLoader::Request& request)
    {
        load(request, {});
        std::unique_lock lock(mutex_);
        const Load& load = loads_[request.file];
        changed_.wait(lock, [&] { return load.outcome || givenUp_; });
        return load.outcome ? *load.outcome : quitting(request.file);
    }

    std::optional<ModuleLoader::Outcome> loaded(const std::string& file)
    {
        std::lock_guard lock(mutex_);
        const auto found = loads_.find(file);
        return found == loads_.end() ? std::nullopt : found->second.outcome;
    }

    void giveUp()
    {
        std::lock_guard lock(mutex_);
        givenUp_ = true;
        changed_.notify_all();
    }

    int finish(int status)
    {
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            givenUp_ = true;
            changed_.notify_all();
            if (underWay() > 0) {
                // dlopen can't be interrupted: the process ends with the load rather than wait for it.
                exitLeavingWork(status);
            }
            for (auto& [file, load] : loads_)
                if (load.worker.joinable())
                    workers.push_back(std::move(load.worker));
        }
        for (std::thread& worker : workers)
            worker.join();
        return status;
    }

private:
    static ModuleLoader::Outcome quitting(const std::string& file)
    {
        return Unexpected(EngineError { file, "was still loading when Zorvik quit" });
    }

    // Loads under way; the lock is held.
    int underWay() const
    {
        int count = 0;
        for (const auto& [file, load] : loads_)
            count += load.worker.joinable() && !load.outcome ? 1 : 0;
        return count;
    }

    void run(const ModuleLoader::Request& request)
    {
        pthread_setname_np(pthread_self(), "zorv-module");
        const std::string folder = programFolder();
        ModuleLoader::Outcome outcome = folder.empty()
            ? ModuleLoader::Outcome(
                Unexpected(EngineError { request.file, "can't be found: the running program's folder is unknown" }))
            : ModuleLoader::openFile(folder + "/" + request.file, request.interface, request.host);
        if (!outcome)
            logText(outcome.error().text());
        std::vector<std::function<void(const ModuleLoader::Outcome&)>> waiting;
        {
            std::lock_guard lock(mutex_);
            Load& load = loads_[request.file];
            load.outcome = outcome;
            waiting.swap(load.waiting);
            changed_.notify_all();
        }
        for (const auto& done : waiting)
            done(outcome);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Load> loads_;
    bool givenUp_ = false;
};

Loads& loads()
{
    static Loads all;
    return all;
}

} // namespace

const char* ModuleLoader::interfaceBuild()
{
    return ZORV_ENGINE_BUILD;
}

ModuleLoader::FileCheck ModuleLoader::inspectFile(const std::string& path)
{
    // Not blocking: a FIFO in a module's place would otherwise hold the opening thread for good.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return { errno == ENOENT ? std::string("is missing") : std::string(std::strerror(errno)), 0 };
    FileReader file(fd);
    std::optional<std::string> wrong = checkOpened(fd, file);
    ::close(fd);
    return { std::move(wrong), file.bytesRead() };
}

std::optional<std::string> ModuleLoader::checkFile(const std::string& path)
{
    return inspectFile(path).fault;
}

ModuleLoader::Outcome ModuleLoader::openFile(const std::string& path, const char* interface, void* host)
{
    const auto slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto fail = [&](std::string what) { return Outcome(Unexpected(EngineError { file, std::move(what) })); };
    if (std::optional<std::string> wrong = checkFile(path))
        return fail(*wrong);
    // Everything is bound now, so a broken module fails here rather than in the middle of a task.
    // Its own symbols stay its own: modules share nothing but the interfaces.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return fail(why ? std::string(why) : std::string("can't be opened"));
    }
    const auto* identity = static_cast<const Identity*>(dlsym(handle, identityName));
    if (!identity || !identity->interface || !identity->build || !identity->make) {
        dlclose(handle);
        return fail(std::string("is not a module of this Zorvik (it has no ") + identityName + ")");
    }
    if (std::strcmp(identity->interface, interface) != 0) {
        const std::string held = identity->interface;
        dlclose(handle);
        return fail("is another module: it holds " + held + ", not " + interface);
    }
    if (std::strcmp(identity->build, interfaceBuild()) != 0) {
        const std::string built = identity->build;
        dlclose(handle);
        return fail(
            "is from another build of Zorvik (interfaces " + built + ", this program's " + interfaceBuild() + ")");
    }
    void* engine = identity->make(host);
    if (!engine)
        return fail("made no engine");
    return engine;
}

void ModuleLoader::load(const Request& request, std::function<void(const Outcome&)> done)
{
    loads().load(request, std::move(done));
}

std::optional<ModuleLoader::Outcome> ModuleLoader::loaded(const char* file)
{
    return loads().loaded(file);
}

ModuleLoader::Outcome ModuleLoader::open(const Request& request)
{
    return loads().open(request);
}

void ModuleLoader::giveUp()
{
    loads().giveUp();
}

int ModuleLoader::finish(int status)
{
    return loads().finish(status);
}

} // namespace zorv
