#pragma once
// Machine-wide named counting semaphores with the behaviour the library
// relies on from Windows: a bounded count, creation that fails while any
// process holds a semaphore of that name, and a name that goes away when its
// last holder closes it or dies.
//
// Names are UTF-8.  On Windows a semaphore is the kernel's named semaphore
// (CreateSemaphoreW with a null access list, so that every user and service
// may open it; OpenSemaphoreW): the kernel keeps all of the above.
//
// On POSIX a semaphore "N" is the POSIX named semaphore "/N" (see
// NamedSemaphoreSystemName), mode 0666 whatever the umask.  POSIX semaphores
// know neither holders nor a maximum count, so each name has a companion
// file, /dev/shm/.orl-sem.N (mode 0666), with two open-file-description
// record locks (fcntl F_OFD_*; the kernel drops them when the descriptor is
// closed or its process dies):
//   byte 0, write lock: the guard, held only for the moment of a create,
//          open, existence check, release or close of that name;
//   byte 1, read lock: one per live handle, held for the handle's life.
// The file also stores the maximum count.  Under the guard, "a live holder
// exists" is "some other descriptor holds a lock on byte 1", so:
//   create  fails with kAlreadyExists when a live holder exists; otherwise a
//           leftover name (its holders died) is removed or, when it belongs
//           to another user and cannot be removed, reset to the new count;
//   open    fails with kNotFound when no live holder exists;
//   close   drops the handle's holder lock and, when it was the last one,
//           unlinks the POSIX name and the companion file;
//   release checks count + n against the maximum before posting, so the
//           count never exceeds it (waits only lower the count, so they need
//           no guard).
// The companion file may be unlinked by a last close while another process
// waits for its guard; a guard is therefore only trusted when the locked
// descriptor still names the file at the path (otherwise open again).
// A POSIX semaphore of the name without a companion file was made by a
// program that opens the POSIX name directly: it counts as held (create
// fails with kAlreadyExists, the existence check says yes).
// Slots taken by a process that dies are not given back (as on Windows).
#include <string>

namespace platform {

enum class SemaphoreResult {
    kOk,
    kAlreadyExists,  // create: a live semaphore of this name exists
    kNotFound,       // open: no live semaphore of this name
    kTooManyPosts,   // release: the count would exceed the maximum; unchanged
    kFailed,         // bad name or count, or the system refused
};

// One process's handle to a named semaphore; opaque.
struct NamedSemaphore;

// The name the system knows the semaphore by: on POSIX "/" followed by the
// name, on Windows the name itself.
std::string NamedSemaphoreSystemName(const std::string& name);

// Creates a semaphore with the given counts (1 <= maximum, initial <=
// maximum).  On kOk *handle is the new handle; otherwise it is null.
SemaphoreResult CreateNamedSemaphore(const std::string& name, unsigned initialCount, unsigned maximumCount,
                                     NamedSemaphore** handle);

// Opens the live semaphore of that name.  On kOk *handle is a new handle;
// otherwise it is null.
SemaphoreResult OpenNamedSemaphore(const std::string& name, NamedSemaphore** handle);

// True when a live semaphore of that name exists.  Takes no handle, so the
// probe never keeps a semaphore alive; a leftover name is removed.
bool NamedSemaphoreExists(const std::string& name);

// Takes one slot, waiting as long as none is free.  kOk or kFailed.
SemaphoreResult WaitNamedSemaphore(NamedSemaphore* handle);

// Gives back count slots at once (count >= 1).  kOk, kTooManyPosts or kFailed.
SemaphoreResult ReleaseNamedSemaphore(NamedSemaphore* handle, unsigned count);

// Closes the handle (null is ignored); the last close removes the name.
void CloseNamedSemaphore(NamedSemaphore* handle);

}  // namespace platform
