#include "body_source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace devserver {

MappedFile::MappedFile(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && info.st_size > 0) {
        void* at = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
        if (at != MAP_FAILED) {
            data_ = static_cast<const char*>(at);
            size_ = static_cast<std::size_t>(info.st_size);
            // Read front to back, once per page.
            ::madvise(at, size_, MADV_SEQUENTIAL);
        }
    }
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
}

std::size_t MappedFile::read_at(std::size_t offset, char* out, std::size_t length) const {
    std::size_t done = 0;
    while (fd_ >= 0 && done < length) {
        const ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void PiecesBody::add_text(std::string text) {
    if (text.empty()) return;
    const std::size_t n = text.size();
    pieces_.push_back({size_, std::move(text), 0, 0, false});
    size_ += n;
}

void PiecesBody::add_span(std::size_t begin, std::size_t end) {
    end = std::min(end, file_->size());
    if (begin >= end) return;
    pieces_.push_back({size_, {}, begin, end, true});
    size_ += end - begin;
}

std::size_t PiecesBody::read(std::size_t offset, char* out, std::size_t length) {
    std::size_t written = 0;
    // The last piece that starts at or before `offset`.
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                               [](std::size_t at, const Piece& p) { return at < p.at; });
    if (it == pieces_.begin()) return 0;
    for (--it; it != pieces_.end() && written < length; ++it) {
        const std::size_t piece_size = it->from_file ? it->end - it->begin : it->text.size();
        const std::size_t from = offset + written - it->at;
        if (from >= piece_size) continue;
        const std::size_t n = std::min(length - written, piece_size - from);
        if (!it->from_file) {
            std::memcpy(out + written, it->text.data() + from, n);
        } else if (file_->read_at(it->begin + from, out + written, n) != n) {
            return written;  // the file was cut short meanwhile: the reply ends short
        }
        written += n;
    }
    return written;
}

}  // namespace devserver
