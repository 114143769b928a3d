// Allocation failures below an exported call end it with -1 and, in the text
// calls, the failure form of the buffer convention.  The replacement
// operator new below fails while the calling thread asks it to; every other
// allocation of the test binary (and of the library it loads) goes to malloc.
// Linux only: a replaced operator new reaches into a shared object, but a
// Windows DLL keeps its own (its C++ runtime is linked into it).
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/child_process.h"
#include "support/environment.h"

namespace {
thread_local bool tFailAllocations = false;

// Makes every allocation of this thread fail while it lives.
struct FailingAllocations {
    FailingAllocations() { tFailAllocations = true; }
    ~FailingAllocations() { tFailAllocations = false; }
};
}  // namespace

// Every plain form is replaced, so that new and delete always pair up on
// malloc and free (a sanitizer's own forms would otherwise mix with these).
namespace {
__attribute__((noinline)) void* Allocate(std::size_t size) {
    if (tFailAllocations) return nullptr;
    return std::malloc(size ? size : 1);
}
__attribute__((noinline)) void Release(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

// "data.Name" of the sample list in English, too long for a string's inline room.
const int kNameId = 5;

TEST(AllocationFailure, TextCallGivesNoMemoryAndAnEmptyBuffer) {
    orltest::MediaServer server;
    const int handle = ORL_Open(orltest::kSerialA, kOpenTypeSerial);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(e2e::ListText(handle, kNameId, "").rc, kPrnNoError);  // the list is fresh now

    char buf[64];
    std::memset(buf, '#', sizeof buf);
    int size = sizeof buf;
    int rc;
    {
        FailingAllocations failing;
        rc = ORL_GetMPSList(handle, kNameId, &size, buf, "");  // the copy of the value fails
    }
    EXPECT_EQ(rc, kPrnErrorNoMemory);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(buf[0], '\0');

    {
        FailingAllocations failing;
        rc = ORL_Open("a key too long for inline room", kOpenTypeSerial);
    }
    EXPECT_EQ(rc, kPrnErrorNoMemory);
    EXPECT_EQ(e2e::ListText(handle, kNameId, "").rc, kPrnNoError);  // still usable afterwards
}

// With logging on (drive args[0]) the first allocation of a text call fails.
ORL_TEST_CHILD(FailTheEntryLine) {
    orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", args.at(0));
    const int handle = ORL_Open(orltest::kSerialA, kOpenTypeSerial);
    if (handle <= 0) return 1;
    char buf[16] = "###";
    int size = sizeof buf;
    int rc;
    {
        FailingAllocations failing;
        rc = ORL_GetMPSDataXML(handle, 1, 1, &size, buf);
    }
    if (rc != kPrnErrorNoMemory) return 2;
    if (size != 0 || buf[0] != '\0') return 3;
    return 0;
}

// With logging on the entry line is the first thing to fail: the buffer
// convention still applies.
TEST(AllocationFailure, FailingEntryLineStillEmptiesTheBuffer) {
    orltest::MediaServer server;
    e2e::LogDrive drive;
    orltest::ChildProcess child("FailTheEntryLine", {drive.Root()});
    EXPECT_EQ(child.Join(), 0);
}

}  // namespace
