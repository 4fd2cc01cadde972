// Photo-sized buffers stay in the process once freed, instead of going back to the
// system and coming back as fresh pages for the next photo.

#include <QtTest>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "qt_test_program.h"
#include "window/memory_tuning.h"

class MemoryTuningTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void photo_buffers_stay_for_reuse() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer brings its own allocator");
#elif !defined(__GLIBC__)
        QSKIP("tuned for the GNU C library only");
#else
        user_export::keep_photo_buffers_for_reuse();
        constexpr std::size_t kPhoto = 6 * 1024 * 1024;
        const std::size_t mapped_before = mallinfo2().hblkhd;
        std::vector<void*> photos;
        for (int i = 0; i < 4; ++i) {
            photos.push_back(std::malloc(kPhoto));
            QVERIFY(photos.back() != nullptr);
            std::memset(photos.back(), i, kPhoto);
        }
        // Taken from the heap, not mapped one by one …
        QCOMPARE(mallinfo2().hblkhd, mapped_before);
        for (void* p : photos) std::free(p);
        // … and, once freed, kept there rather than handed back.
        QVERIFY(mallinfo2().fordblks >= 4 * kPhoto);
#endif
    }
};

QT_GUILESS_TEST_IN_PROGRAM(MemoryTuningTest);
#include "memory_tuning_test.moc"
