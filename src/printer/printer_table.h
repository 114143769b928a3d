#pragma once
// The table of opened printers behind the handles: append-only while the
// library is loaded, read by handle without any lock.
#include <atomic>
#include <cstddef>
#include <memory>

#include <boost/shared_ptr.hpp>

class PseudoPrinter;

// Entries live in fixed chunks that never move, so a published entry can be
// read while another is appended.  Appends, Reserve, At and Size are the
// writer's side: the caller serialises them (the manager mutex).  Get is
// lock-free: each entry counts the readers copying it, on its own cache
// line, so readers of different printers never touch the same memory.
class PrinterTable {
public:
    PrinterTable();
    ~PrinterTable();
    PrinterTable(const PrinterTable&) = delete;
    PrinterTable& operator=(const PrinterTable&) = delete;

    // Number of entries (writer's side).
    int Size() const { return count_.load(std::memory_order_relaxed); }
    // Entry index (0-based, below Size), writer's side.
    const boost::shared_ptr<PseudoPrinter>& At(int index) const;
    // Makes room for one more entry, so that the next Append cannot fail.
    // Throws std::bad_alloc, or std::length_error when the table is full.
    void Reserve();
    // Appends an entry (after Reserve) and returns its handle, the new size.
    int Append(const boost::shared_ptr<PseudoPrinter>& printer);

    // The printer of handle (entry handle - 1) when it exists and the table
    // is not released; empty otherwise.  Any thread, no lock.
    boost::shared_ptr<PseudoPrinter> Get(int handle) const;

    // At exit, writer's side: from now on Get and the writer's side find an
    // empty table.  Returns the number of entries to hand to Release.
    int Close();
    // Then, with no lock held: releases the first count entries in handle
    // order, each once no reader is copying it.
    void Release(int count);

private:
    struct alignas(64) Entry {
        mutable std::atomic<int> readers{0};
        boost::shared_ptr<PseudoPrinter> printer;
    };
    static const int kChunkBits = 8;
    static const int kChunkSize = 1 << kChunkBits;  // entries per chunk
    static const int kMaxChunks = 1024;

    Entry& EntryAt(int index) const;

    std::atomic<Entry*> chunks_[kMaxChunks];
    std::atomic<int> count_{0};
    std::atomic<bool> released_{false};
};
