#pragma once
// What a reply's body is read from, piece by piece, so that a stored photo, a listing
// file of hundreds of megabytes or a generated listing of gigabytes never lies in memory
// whole, nor is copied before its first byte goes out.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace devserver {

class BodySource {
public:
    virtual ~BodySource() = default;
    // The whole length; none for a body without end.
    virtual std::optional<std::size_t> size() const = 0;
    // Copies up to `length` bytes from `offset` into `out` and says how many; 0 at the end.
    virtual std::size_t read(std::size_t offset, char* out, std::size_t length) = 0;
};

// A file mapped into memory, read-only, for as long as a listing or a reply needs it.
// Replies read it through its descriptor rather than the mapping: a file cut short
// meanwhile then ends a reply short instead of faulting the server.
class MappedFile {
public:
    // Empty (size 0) where the file cannot be opened or mapped.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Up to `length` bytes from `offset`, as the file holds them now; 0 at its end.
    std::size_t read_at(std::size_t offset, char* out, std::size_t length) const;

private:
    int fd_ = -1;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace devserver
