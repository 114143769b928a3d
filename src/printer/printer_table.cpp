#include "printer/printer_table.h"

#include <stdexcept>
#include <thread>

#include "platform/platform.h"
#include "printer/pseudo_printer.h"

PrinterTable::PrinterTable() {
    for (std::atomic<Entry*>& chunk : chunks_) chunk.store(nullptr, std::memory_order_relaxed);
}

// Once the process's exit has ended the other threads, the printers are left
// to the end of the process (see the manager's destructor).
PrinterTable::~PrinterTable() {
    if (platform::OtherThreadsEnded()) return;
    for (std::atomic<Entry*>& chunk : chunks_) delete[] chunk.load(std::memory_order_relaxed);
}

PrinterTable::Entry& PrinterTable::EntryAt(int index) const {
    Entry* chunk = chunks_[index >> kChunkBits].load(std::memory_order_acquire);
    return chunk[index & (kChunkSize - 1)];
}

const boost::shared_ptr<PseudoPrinter>& PrinterTable::At(int index) const { return EntryAt(index).printer; }

void PrinterTable::Reserve() {
    const int chunk = Size() >> kChunkBits;
    if (chunk >= kMaxChunks) throw std::length_error("printer table full");
    if (chunks_[chunk].load(std::memory_order_relaxed) == nullptr)
        chunks_[chunk].store(new Entry[kChunkSize], std::memory_order_release);
}

int PrinterTable::Append(const boost::shared_ptr<PseudoPrinter>& printer) {
    const int index = Size();
    EntryAt(index).printer = printer;
    // Publishes the entry: a reader that sees the new count sees it whole.
    count_.store(index + 1, std::memory_order_release);
    return index + 1;
}

boost::shared_ptr<PseudoPrinter> PrinterTable::Get(int handle) const {
    if (handle <= 0 || handle > count_.load(std::memory_order_acquire)) return boost::shared_ptr<PseudoPrinter>();
    const Entry& entry = EntryAt(handle - 1);
    // The count announces this reader before it looks at released_; Close
    // sets released_ before Release looks at the counts (both sequentially
    // consistent), so either this reader backs off or TakeAll waits for it.
    entry.readers.fetch_add(1);
    boost::shared_ptr<PseudoPrinter> printer;
    if (!released_.load()) printer = entry.printer;
    entry.readers.fetch_sub(1, std::memory_order_release);
    return printer;
}

int PrinterTable::Close() {
    released_.store(true);
    const int count = Size();
    count_.store(0, std::memory_order_relaxed);
    return count;
}

void PrinterTable::Release(int count) {
    for (int i = 0; i < count; ++i) {
        Entry& entry = EntryAt(i);
        // A reader copies an entry in a few instructions; it never blocks here.
        while (entry.readers.load(std::memory_order_acquire) != 0) std::this_thread::yield();
        entry.printer.reset();
    }
}
