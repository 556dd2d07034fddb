// One fuzz entry per file. Built with -DQV_FUZZ_REPLAY the entries register under their name
// so that one driver replays every corpus as an ordinary test; otherwise each file is a
// libFuzzer target of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvfuzz {

using Entry = int (*)(const uint8_t* data, size_t size);
bool addEntry(const char* name, Entry entry);

// Reads the input front to back; past the end every read gives zeros or empty texts.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return v;
    }
    uint64_t u64() { return static_cast<uint64_t>(u32()) << 32 | u32(); }
    // Up to the next 0 byte (dropped) or the end.
    std::string text() {
        std::string out;
        while (pos_ < size_ && data_[pos_] != 0) out.push_back(static_cast<char>(data_[pos_++]));
        if (pos_ < size_) ++pos_;
        return out;
    }
    std::string rest() {
        std::string out(reinterpret_cast<const char*>(data_) + (pos_ < size_ ? pos_ : size_),
                        pos_ < size_ ? size_ - pos_ : 0);
        pos_ = size_;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Points the data folder at a fresh scratch folder once (in memory where the system has
// one), sets the store's key string and sends every HTTP transfer to a closed local port.
void useScratchFolder();
const std::string& scratchFolder();
// An empty settings store, so that each input runs from the same state.
void freshStore();

}  // namespace qvfuzz

#ifdef QV_FUZZ_REPLAY
#define QV_FUZZ_TARGET(name)                                                    \
    static int qvFuzzEntry(const uint8_t* data, size_t size);                   \
    [[maybe_unused]] static const bool qvFuzzAdded = qvfuzz::addEntry(#name, &qvFuzzEntry); \
    static int qvFuzzEntry(const uint8_t* data, size_t size)
#else
#define QV_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#endif
