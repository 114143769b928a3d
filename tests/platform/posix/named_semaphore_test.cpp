// The POSIX emulation of the named semaphore (its /dev/shm names and
// companion lock file); the Win32 semaphore is tested in tests/platform/win.
#include "platform/named_semaphore.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "support/child_process.h"

using platform::CloseNamedSemaphore;
using platform::CreateNamedSemaphore;
using platform::NamedSemaphore;
using platform::NamedSemaphoreExists;
using platform::OpenNamedSemaphore;
using platform::ReleaseNamedSemaphore;
using platform::SemaphoreResult;
using platform::WaitNamedSemaphore;

namespace {

// The count as the POSIX semaphore itself holds it; -1 when absent.
int Count(const std::string& name) {
    // Opened without O_CREAT, so asking for the count never creates the name.
    sem_t* s = ::sem_open(platform::NamedSemaphoreSystemName(name).c_str(), 0);
    if (s == SEM_FAILED) return -1;
    int value = -1;
    ::sem_getvalue(s, &value);
    ::sem_close(s);
    return value;
}

// Creates semaphore args[0], then at the parent's words closes it and ends.
ORL_TEST_CHILD(CreateThenClose) {
    NamedSemaphore* s = nullptr;
    // Each failing step in these children has its own exit code, which the parent gets from Join.
    if (CreateNamedSemaphore(args.at(0), 4, 4, &s) != SemaphoreResult::kOk) return 1;
    parent.Send('c');
    parent.Receive();
    CloseNamedSemaphore(s);
    // Sent after the close, so the parent checks only once the name should be gone. The Receive
    // that follows keeps this process alive meanwhile: what the parent sees is the effect of the
    // close, not of the process ending.
    parent.Send('x');
    parent.Receive();
    return 0;
}

// Creates semaphore args[0] and takes a slot; waits to be killed holding it.
ORL_TEST_CHILD(CreateAndHoldASlot) {
    NamedSemaphore* s = nullptr;
    if (CreateNamedSemaphore(args.at(0), 4, 4, &s) != SemaphoreResult::kOk) return 1;
    if (WaitNamedSemaphore(s) != SemaphoreResult::kOk) return 2;  // dies holding a slot
    parent.Send('c');
    // The parent kills the process while it blocks here, so neither a release nor a close runs and
    // the count stays at 3 of 4.
    parent.Receive();
    return 0;
}

// As user args[1] (uid and gid): creates semaphore args[0] and takes a slot;
// with args[2] == "die" waits to be killed, else checks the count and gives
// the slot back.
ORL_TEST_CHILD(CreateAsUser) {
    const uid_t uid = static_cast<uid_t>(std::stoul(args.at(1)));
    const bool die = args.at(2) == "die";
    // The group goes first: once setuid has given up root, the process may no longer change to
    // another group.
    if (::setgid(uid) != 0 || ::setuid(uid) != 0) return 10;
    NamedSemaphore* s = nullptr;
    if (CreateNamedSemaphore(args.at(0), 4, 4, &s) != SemaphoreResult::kOk) return 1;
    if (WaitNamedSemaphore(s) != SemaphoreResult::kOk) return 2;
    if (die) {
        parent.Send('c');
        parent.Receive();
        return 3;
    }
    // A fresh count of 4 less the slot just taken. If the 3 left by a killed holder were reused as
    // it was, this would read 2.
    if (Count(args.at(0)) != 3) return 4;
    if (ReleaseNamedSemaphore(s, 1) != SemaphoreResult::kOk) return 5;
    CloseNamedSemaphore(s);
    return 0;
}

// Opens semaphore args[0], takes a slot and gives it back at the parent's word.
ORL_TEST_CHILD(OpenAndHoldASlot) {
    NamedSemaphore* h = nullptr;
    if (OpenNamedSemaphore(args.at(0), &h) != SemaphoreResult::kOk) return 1;
    if (WaitNamedSemaphore(h) != SemaphoreResult::kOk) return 2;
    parent.Send('h');
    parent.Receive();
    if (ReleaseNamedSemaphore(h, 1) != SemaphoreResult::kOk) return 3;
    CloseNamedSemaphore(h);
    return 0;
}

// What the racing processes count together, in a file that each maps.
struct RaceTally {
    // Processes now between a successful create and the decrement before their close; it must
    // never pass 1. Sharing it between processes relies on std::atomic<int> being lock-free, as it
    // is on the usual platforms.
    std::atomic<int> creators;
    // Broken rules seen by all children together; the parent expects 0.
    std::atomic<int> violations;
    // Successful creations in total, so that a run in which no create ever succeeded does not
    // count as a pass.
    std::atomic<int> created;
};

RaceTally* MapTally(const std::string& path) {
    // The file must already be as long as a RaceTally, since touching a mapped page beyond the end
    // of a file raises SIGBUS.
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) return nullptr;
    // MAP_SHARED lets each process see the others' increments; with MAP_PRIVATE each would count
    // in its own copy. The mapping stays valid after the descriptor is closed.
    void* mem = ::mmap(nullptr, sizeof(RaceTally), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return mem == MAP_FAILED ? nullptr : static_cast<RaceTally*>(mem);
}

// Creates, opens, probes and closes semaphore args[0] 300 times, counting in
// the tally mapped from file args[1].
ORL_TEST_CHILD(RaceOnOneName) {
    const std::string& name = args.at(0);
    RaceTally* shared = MapTally(args.at(1));
    if (shared == nullptr) return 1;
    for (int i = 0; i < 300; ++i) {
        NamedSemaphore* s = nullptr;
        const SemaphoreResult r = CreateNamedSemaphore(name, 4, 4, &s);
        if (r == SemaphoreResult::kOk) {
            // fetch_add returns the value before the addition, so anything but 0 means another
            // process counts as creator at this moment.
            if (shared->creators.fetch_add(1) != 0) shared->violations.fetch_add(1);
            shared->created.fetch_add(1);
            // Four processes hold at most one slot each and there are four slots, so this wait
            // does not block for good.
            if (WaitNamedSemaphore(s) != SemaphoreResult::kOk || ReleaseNamedSemaphore(s, 1) != SemaphoreResult::kOk)
                shared->violations.fetch_add(1);
            // Must come before the close. Once the name is free another process may create it at
            // once, and it would find creators still at 1 and report a violation that never
            // happened.
            shared->creators.fetch_sub(1);
            CloseNamedSemaphore(s);
        } else if (r == SemaphoreResult::kAlreadyExists) {
            NamedSemaphore* o = nullptr;
            // The creator may close between the failed create and this open, so an open that fails
            // is no violation.
            if (OpenNamedSemaphore(name, &o) == SemaphoreResult::kOk) {
                // After its own release this process holds no slot and the other three hold at
                // most one each, so the count is at least 1. Posting 4 more would make at least 5,
                // over the maximum of 4, and must be refused whatever the others do.
                if (WaitNamedSemaphore(o) != SemaphoreResult::kOk ||
                    ReleaseNamedSemaphore(o, 1) != SemaphoreResult::kOk ||
                    ReleaseNamedSemaphore(o, 4) != SemaphoreResult::kTooManyPosts)
                    shared->violations.fetch_add(1);
                CloseNamedSemaphore(o);
            }
            // The result is dropped because either answer can be right by now; the call only adds
            // one more kind of access to the race.
            NamedSemaphoreExists(name);
        } else {
            // While racing, a create may only succeed or report kAlreadyExists; every other result
            // counts against the run.
            shared->violations.fetch_add(1);
        }
    }
    ::munmap(shared, sizeof(RaceTally));
    return 0;
}

// A name of its own per test process, so that test cases running side by
// side never meet; what a failed case leaves behind is removed.
class NamedSemaphoreTest : public ::testing::Test {
protected:
    // Child processes have another pid and could not rebuild this name, so the tests hand it to
    // them as args[0].
    NamedSemaphoreTest() : name_("Global\\OrlSemTest_" + std::to_string(::getpid())) {}
    // Unlinks by system name and path, without needing a handle. The results are ignored, since
    // after a passing case both files are already gone.
    ~NamedSemaphoreTest() override {
        ::sem_unlink(platform::NamedSemaphoreSystemName(name_).c_str());
        ::unlink(LockFile().c_str());
    }

    // glibc keeps the semaphore "/x" as the file /dev/shm/sem.x, which lets the tests look at it
    // without opening the semaphore.
    std::string SemFile() const { return "/dev/shm/sem." + name_; }
    std::string LockFile() const { return "/dev/shm/.orl-sem." + name_; }
    bool NameOnDisk() const { return ::access(SemFile().c_str(), F_OK) == 0; }

    // The leading :: is needed: a plain Count(name_) would find this member, which takes no
    // argument.
    int Count() const { return ::Count(name_); }

    const std::string name_;
};

using NamedSemaphoreConcurrency = NamedSemaphoreTest;

TEST(NamedSemaphoreName, IsSlashAndTheUtf8Name) {
    EXPECT_EQ("/Global\\VornAPILock_X3AB004512", platform::NamedSemaphoreSystemName("Global\\VornAPILock_X3AB004512"));
    EXPECT_EQ("/Global\\VornAPILock_", platform::NamedSemaphoreSystemName("Global\\VornAPILock_"));
}

TEST(NamedSemaphoreName, BadNamesAndCountsFail) {
    // Starts as a non-null dummy, so the null expected below can only come from the failed create
    // clearing its output.
    NamedSemaphore* s = reinterpret_cast<NamedSemaphore*>(1);
    EXPECT_EQ(SemaphoreResult::kFailed, CreateNamedSemaphore("", 4, 4, &s));
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(SemaphoreResult::kFailed, CreateNamedSemaphore("a/b", 4, 4, &s));
    // 300 characters are more than the 255 that a Linux file name may have.
    EXPECT_EQ(SemaphoreResult::kFailed, CreateNamedSemaphore(std::string(300, 'x'), 4, 4, &s));
    const std::string name = "OrlSemTest_counts_" + std::to_string(::getpid());
    // A maximum of 0 is refused, and so is an initial count of 5 above a maximum of 4.
    EXPECT_EQ(SemaphoreResult::kFailed, CreateNamedSemaphore(name, 0, 0, &s));
    EXPECT_EQ(SemaphoreResult::kFailed, CreateNamedSemaphore(name, 5, 4, &s));
    EXPECT_EQ(SemaphoreResult::kFailed, OpenNamedSemaphore("a/b", &s));
    EXPECT_FALSE(NamedSemaphoreExists(""));
    EXPECT_EQ(SemaphoreResult::kFailed, WaitNamedSemaphore(nullptr));
    EXPECT_EQ(SemaphoreResult::kFailed, ReleaseNamedSemaphore(nullptr, 1));
    CloseNamedSemaphore(nullptr);
}

TEST_F(NamedSemaphoreTest, CreateExistsOpenCloseAndTheNameGoesWithTheLastHandle) {
    NamedSemaphore* open = nullptr;
    EXPECT_EQ(SemaphoreResult::kNotFound, OpenNamedSemaphore(name_, &open));
    EXPECT_FALSE(NamedSemaphoreExists(name_));

    NamedSemaphore* first = nullptr;
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &first));
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(NameOnDisk());
    EXPECT_EQ(4, Count());
    EXPECT_TRUE(NamedSemaphoreExists(name_));

    NamedSemaphore* second = reinterpret_cast<NamedSemaphore*>(1);
    // Unlike the Win32 CreateSemaphore, which hands out a handle to the existing object, a create
    // on a taken name gives no handle at all and leaves the count alone.
    EXPECT_EQ(SemaphoreResult::kAlreadyExists, CreateNamedSemaphore(name_, 4, 4, &second));
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(4, Count());

    ASSERT_EQ(SemaphoreResult::kOk, OpenNamedSemaphore(name_, &open));
    // The creator closes first on purpose: the name belongs to whichever handle is last, not to
    // the creator's.
    CloseNamedSemaphore(first);
    EXPECT_TRUE(NamedSemaphoreExists(name_));  // the opened handle keeps it
    EXPECT_TRUE(NameOnDisk());
    CloseNamedSemaphore(open);

    EXPECT_FALSE(NameOnDisk());
    EXPECT_NE(0, ::access(LockFile().c_str(), F_OK));
    EXPECT_FALSE(NamedSemaphoreExists(name_));
    EXPECT_EQ(SemaphoreResult::kNotFound, OpenNamedSemaphore(name_, &open));
}

TEST_F(NamedSemaphoreTest, SemaphoreMadeThroughThePosixNameCountsAsHeld) {
    const std::string systemName = platform::NamedSemaphoreSystemName(name_);
    // Made by sem_open directly, so no lock file stands beside it. The count of 2 differs from the
    // 4 asked for below, so a reset would show.
    sem_t* foreign = ::sem_open(systemName.c_str(), O_CREAT | O_EXCL, 0666, 2);
    ASSERT_NE(SEM_FAILED, foreign);
    EXPECT_TRUE(NamedSemaphoreExists(name_));

    NamedSemaphore* mine = nullptr;
    EXPECT_EQ(SemaphoreResult::kAlreadyExists, CreateNamedSemaphore(name_, 4, 4, &mine));
    EXPECT_EQ(nullptr, mine);
    EXPECT_EQ(2, Count());  // left as it was
    // The refused create must not leave a lock file of its own behind.
    EXPECT_NE(0, ::access(LockFile().c_str(), F_OK));

    ::sem_close(foreign);
    ::sem_unlink(systemName.c_str());
    EXPECT_FALSE(NamedSemaphoreExists(name_));
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &mine));
    EXPECT_EQ(4, Count());
    CloseNamedSemaphore(mine);
    EXPECT_FALSE(NameOnDisk());
}

TEST_F(NamedSemaphoreTest, ReleaseOfSeveralSlotsStaysWithinTheMaximum) {
    NamedSemaphore* s = nullptr;
    // An initial count of 0 is allowed, though a maximum of 0 is not. Starting empty leaves room
    // to post the whole maximum in one call.
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 0, 4, &s));
    NamedSemaphore* other = nullptr;
    ASSERT_EQ(SemaphoreResult::kOk, OpenNamedSemaphore(name_, &other));
    EXPECT_EQ(0, Count());

    // A refused release adds nothing: had any of the 5 slots been posted, the release of 4 on the
    // next line would go over the maximum.
    EXPECT_EQ(SemaphoreResult::kTooManyPosts, ReleaseNamedSemaphore(s, 5));
    EXPECT_EQ(SemaphoreResult::kOk, ReleaseNamedSemaphore(s, 4));
    EXPECT_EQ(4, Count());
    EXPECT_EQ(SemaphoreResult::kTooManyPosts, ReleaseNamedSemaphore(other, 1));  // opener knows the maximum
    EXPECT_EQ(4, Count());
    EXPECT_EQ(SemaphoreResult::kOk, WaitNamedSemaphore(s));
    EXPECT_EQ(SemaphoreResult::kOk, WaitNamedSemaphore(other));
    EXPECT_EQ(2, Count());
    // 2 + 3 is 5, over the maximum of 4. The count must stay at 2 and not be filled up to 4.
    EXPECT_EQ(SemaphoreResult::kTooManyPosts, ReleaseNamedSemaphore(other, 3));
    EXPECT_EQ(2, Count());
    EXPECT_EQ(SemaphoreResult::kOk, ReleaseNamedSemaphore(other, 2));
    EXPECT_EQ(4, Count());
    // Releasing no slots is a bad argument, reported as kFailed and not as kTooManyPosts even
    // though the count is full.
    EXPECT_EQ(SemaphoreResult::kFailed, ReleaseNamedSemaphore(s, 0));
    CloseNamedSemaphore(other);
    CloseNamedSemaphore(s);
}

TEST_F(NamedSemaphoreTest, FilesAreOpenToEveryoneWhateverTheUmask) {
    // Under this umask a file created with mode 0666 would end up as 0600, so the expected 0666
    // cannot come from the creation mode alone.
    const mode_t old = ::umask(077);
    NamedSemaphore* s = nullptr;
    // The result is kept and asserted only after the umask is back. A failing ASSERT leaves the
    // test at once, and the umask belongs to the whole process.
    const SemaphoreResult r = CreateNamedSemaphore(name_, 4, 4, &s);
    ::umask(old);
    ASSERT_EQ(SemaphoreResult::kOk, r);
    struct stat st;
    ASSERT_EQ(0, ::stat(SemFile().c_str(), &st));
    EXPECT_EQ(0666u, st.st_mode & 0777);
    ASSERT_EQ(0, ::stat(LockFile().c_str(), &st));
    EXPECT_EQ(0666u, st.st_mode & 0777);
    CloseNamedSemaphore(s);
}

TEST_F(NamedSemaphoreTest, SemaphoreOfAnotherProcessExistsUntilItCloses) {
    orltest::ChildProcess child("CreateThenClose", {name_});
    ASSERT_EQ('c', child.Receive());
    NamedSemaphore* s = nullptr;
    EXPECT_EQ(SemaphoreResult::kAlreadyExists, CreateNamedSemaphore(name_, 4, 4, &s));
    EXPECT_TRUE(NamedSemaphoreExists(name_));
    child.Send('g');
    ASSERT_EQ('x', child.Receive());
    // The child is still alive here, waiting for the next 'g', so the name went with its close.
    EXPECT_FALSE(NameOnDisk());
    EXPECT_FALSE(NamedSemaphoreExists(name_));
    child.Send('g');
    EXPECT_EQ(0, child.Join());
}

TEST_F(NamedSemaphoreTest, HolderKilledDoesNotBlockALaterCreate) {
    orltest::ChildProcess child("CreateAndHoldASlot", {name_});
    ASSERT_EQ('c', child.Receive());
    child.Kill();
    EXPECT_EQ(orltest::kKilledExitStatus, child.Join());

    NamedSemaphore* open = nullptr;
    // A POSIX semaphore does not vanish with its process, so the killed child leaves the name
    // behind with a count of 3. An open must still treat it as not there.
    EXPECT_EQ(SemaphoreResult::kNotFound, OpenNamedSemaphore(name_, &open));
    NamedSemaphore* s = nullptr;
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &s));
    EXPECT_EQ(4, Count());  // a fresh semaphore, not the dead one's
    CloseNamedSemaphore(s);
    EXPECT_FALSE(NameOnDisk());
}

// Another user's leftovers cannot be unlinked from /dev/shm; a create by a
// second user reuses them with a fresh count.  Needs root to switch users.
TEST_F(NamedSemaphoreTest, LeftoverOfAnotherUserIsReusedByTheNextCreate) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run children as two other users";
    orltest::ChildProcess first("CreateAsUser", {name_, "65534", "die"});
    ASSERT_EQ('c', first.Receive());
    first.Kill();
    EXPECT_EQ(orltest::kKilledExitStatus, first.Join());
    // Runs as a different user than the first child and checks the count itself. Exit code 0
    // covers the create, the wait, the count of 3 and the release.
    orltest::ChildProcess second("CreateAsUser", {name_, "65533", "live"});
    EXPECT_EQ(0, second.Join());
}

// The fourth wait returns only once the other process gives its slot back.
TEST_F(NamedSemaphoreConcurrency, WaitBlocksWhileAnotherProcessHoldsASlot) {
    NamedSemaphore* s = nullptr;
    ASSERT_EQ(SemaphoreResult::kOk, CreateNamedSemaphore(name_, 4, 4, &s));
    orltest::ChildProcess holder("OpenAndHoldASlot", {name_});
    ASSERT_EQ('h', holder.Receive());
    EXPECT_EQ(3, Count());

    // Runs on its own thread because it is meant to block: three waits take the free slots at
    // once, and the fourth has to wait for the holder.
    std::future<bool> drained = std::async(std::launch::async, [s] {
        for (int i = 0; i < 4; ++i)
            if (WaitNamedSemaphore(s) != SemaphoreResult::kOk) return false;
        return true;
    });
    // A slow machine cannot fail this check, as a late thread also times out. Only a fourth wait
    // that returns too early does.
    EXPECT_EQ(std::future_status::timeout, drained.wait_for(std::chrono::milliseconds(200)));
    holder.Send('r');
    EXPECT_TRUE(drained.get());
    EXPECT_EQ(0, holder.Join());
    // The holder's slot went to the fourth wait, so all four are now held through s and can be
    // released together below.
    EXPECT_EQ(0, Count());
    EXPECT_EQ(SemaphoreResult::kOk, ReleaseNamedSemaphore(s, 4));
    EXPECT_EQ(4, Count());
    CloseNamedSemaphore(s);
    EXPECT_FALSE(NameOnDisk());
}

// Processes creating, opening, probing and closing one name at the same
// time: at most one creation succeeds at any moment, an open succeeds only
// while a creator holds the name, and nothing is left behind.
TEST_F(NamedSemaphoreConcurrency, ProcessesRacingOnOneNameNeverShareIt) {
    // A writable array, since mkstemp replaces the X characters in place.
    char path[] = "/tmp/orl-sem-race-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    // The new file is empty and has to get its length before anyone maps it.
    ASSERT_EQ(0, ::ftruncate(fd, sizeof(RaceTally)));
    ::close(fd);
    RaceTally* shared = MapTally(path);
    ASSERT_NE(nullptr, shared);
    // Starts the counters in the shared memory before any child runs; the children only map the
    // file and never initialise it.
    new (shared) RaceTally{{0}, {0}, {0}};
    {
        orltest::ChildProcess a("RaceOnOneName", {name_, path}), b("RaceOnOneName", {name_, path}),
            c("RaceOnOneName", {name_, path}), d("RaceOnOneName", {name_, path});
        // All four are joined before the tally and the disk are checked, so no process is still
        // counting or holding the name.
        EXPECT_EQ(0, a.Join());
        EXPECT_EQ(0, b.Join());
        EXPECT_EQ(0, c.Join());
        EXPECT_EQ(0, d.Join());
    }
    EXPECT_EQ(0, shared->violations.load());
    EXPECT_GT(shared->created.load(), 0);
    EXPECT_FALSE(NameOnDisk());
    EXPECT_NE(0, ::access(LockFile().c_str(), F_OK));
    ::munmap(shared, sizeof(RaceTally));
    ::unlink(path);
}

}  // namespace
