/*
 * Opens a file once for two uses, a read-only mapping and positioned reads through the descriptor,
 * and releases both in the destructor.
 */
#include "body_source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace devserver {

MappedFile::MappedFile(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat info {};
    // mmap rejects a length of zero, so an empty file keeps its descriptor but gets no mapping.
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

// Repeats pread, which may return fewer bytes than asked, until the length is filled, the file
// ends or an error stops it; the bytes read so far still count.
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

}  // namespace devserver
