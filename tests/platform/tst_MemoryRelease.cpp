// What the program does to give freed memory back to the system, checked on this process's own
// resident memory (glibc).

#include "platform/MemoryRelease.h"
#include "support/ResidentMemory.h"
#include "support/TestTime.h"

#include <QTest>
#include <cstdlib>
#include <vector>

namespace {

// Allocates `count` blocks of `size` bytes and writes to every page of them, so that they are
// resident.
std::vector<void*> allocateTouched(int count, std::size_t size)
{
    std::vector<void*> blocks;
    for (int i = 0; i < count; ++i) {
        auto* block = static_cast<volatile char*>(std::malloc(size));
        for (std::size_t at = 0; at < size; at += 4096)
            block[at] = 1;
        blocks.push_back(const_cast<char*>(block));
    }
    return blocks;
}

void release(std::vector<void*>& blocks)
{
    for (void* block : blocks)
        std::free(block);
    blocks.clear();
}

} // namespace

class tst_MemoryRelease : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if !defined(__GLIBC__)
        QSKIP("the release only acts on glibc");
#endif
        if (TestTime::sanitized)
            QSKIP("AddressSanitizer's allocator stands in for glibc's here, so glibc's release cannot be seen; "
                  "the Release build's memory benchmarks measure it");
    }

    // Many small pictures freed between some that are still in use stay in the heap until
    // trimmed; trimming gives them back.
    void trimGivesBackFreedHeap()
    {
        const qint64 before = residentKiB();
        std::vector<void*> pictures = allocateTouched(2048, 32 * 1024); // 64 MiB
        std::vector<void*> kept;
        for (std::size_t i = 63; i < pictures.size(); i += 64) {
            kept.push_back(pictures[i]);
            pictures[i] = nullptr;
        }
        release(pictures);
        QVERIFY2(residentKiB() - before > 48 * 1024, "freed heap below a block in use stays resident");
        MemoryRelease::trim();
        QVERIFY2(residentKiB() - before < 16 * 1024, qPrintable(QString::number(residentKiB() - before)));
        release(kept);
    }

    // After a very large picture was freed, a smaller large one is still mapped on its own, so
    // freeing it gives its memory back at once, without a trim.
    void largePicturesGoBackWhenFreed()
    {
        MemoryRelease::configure();
        const qint64 before = residentKiB();
        std::vector<void*> huge = allocateTouched(1, 24 * 1024 * 1024);
        release(huge);
        std::vector<void*> large = allocateTouched(1, 8 * 1024 * 1024);
        std::vector<void*> kept = allocateTouched(1, 1024);
        QVERIFY(residentKiB() - before > 6 * 1024);
        release(large);
        QVERIFY2(residentKiB() - before < 2 * 1024, qPrintable(QString::number(residentKiB() - before)));
        release(kept);
    }
};

QTEST_GUILESS_MAIN(tst_MemoryRelease)
#include "tst_MemoryRelease.moc"
