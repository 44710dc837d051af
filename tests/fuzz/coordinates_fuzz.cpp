// libFuzzer target for the command line's number reading. The input is cut at
// its first five NUL bytes into six texts. Each text, and the array of the six
// pointers, is placed so that it ends right before an inaccessible page: any
// read past a text's end, or past the sixth text, faults, even inside the C
// library where the sanitizers do not look. Each value must equal strtod's
// reading of its own text, to the bit (NaN aside: any NaN matches any NaN).
#include "coordinates.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bytes placed flush against a guard page; unmapped when dropped.
struct Guarded {
    void *base = MAP_FAILED;
    std::size_t length = 0;
    char *bytes = nullptr;

    explicit Guarded(const void *data, std::size_t size)
    {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (size + page - 1) / page;
        length = (dataPages + 1) * page;
        base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED || base == nullptr)
            std::abort();
        char *guard = static_cast<char *>(base) + (dataPages * page);
        if (mprotect(guard, page, PROT_NONE) != 0)
            std::abort();
        bytes = guard - size;
        if (size > 0)
            std::memcpy(bytes, data, size);
    }
    Guarded(const Guarded &) = delete;
    Guarded(Guarded &&) = delete;
    Guarded &operator=(const Guarded &) = delete;
    Guarded &operator=(Guarded &&) = delete;
    ~Guarded() { munmap(base, length); }
};

// The six texts the input stands for: pieces between NULs, the last taking the
// rest up to any further NUL; missing pieces are empty.
std::vector<std::string> textsOf(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> texts(6);
    std::size_t start = 0;
    for (std::size_t i = 0; i < texts.size() && start <= size; ++i) {
        const void *nul = start < size ? std::memchr(data + start, '\0', size - start) : nullptr;
        const std::size_t end =
            nul != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(nul) - data) : size;
        texts[i].assign(reinterpret_cast<const char *>(data + start), end - start);
        start = end + 1;
    }
    return texts;
}

// Whether two readings agree: the same bits, or both NaN.
bool sameReading(double a, double b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    std::uint64_t bitsA = 0;
    std::uint64_t bitsB = 0;
    std::memcpy(&bitsA, &a, sizeof a);
    std::memcpy(&bitsB, &b, sizeof b);
    return bitsA == bitsB;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::vector<std::string> texts = textsOf(data, size);

    std::vector<const char *> pointers;
    std::vector<std::unique_ptr<Guarded>> blocks;
    pointers.reserve(texts.size());
    blocks.reserve(texts.size());
    for (const std::string &text : texts) {
        blocks.push_back(std::make_unique<Guarded>(text.c_str(), text.size() + 1));
        pointers.push_back(blocks.back()->bytes);
    }
    const Guarded array(static_cast<const void *>(pointers.data()), pointers.size() * sizeof pointers[0]);

    const Coordinates values = toCoordinates(reinterpret_cast<const char *const *>(array.bytes));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const double expected = std::strtod(texts[i].c_str(), nullptr);
        if (!sameReading(values[i], expected) || !sameReading(toCoordinate(pointers[i]), expected))
            std::abort();
    }
    return 0;
}
