// The handle table: lookups by handle without a lock while entries are
// appended, and a close at exit that readers on other threads survive.  Also
// run under ThreadSanitizer.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "printer/printer_table.h"
#include "printer/pseudo_printer.h"

namespace {

boost::shared_ptr<PseudoPrinter> NewPrinter(const std::string& serial) {
    PrinterInfo info;
    info.serial = serial;
    return boost::shared_ptr<PseudoPrinter>(new PseudoPrinter(info));
}

int Append(PrinterTable& table, const boost::shared_ptr<PseudoPrinter>& printer) {
    table.Reserve();
    return table.Append(printer);
}

TEST(PrinterTable, HandlesNameEntriesInOrderAcrossChunks) {
    PrinterTable table;
    std::vector<boost::shared_ptr<PseudoPrinter>> printers;
    for (int i = 0; i < 600; ++i) {  // more than two chunks
        printers.push_back(NewPrinter(std::to_string(i)));
        ASSERT_EQ(i + 1, Append(table, printers.back()));
    }
    for (int handle : {1, 2, 256, 257, 512, 513, 600}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(printers[handle - 1], table.Get(handle));
        EXPECT_EQ(printers[handle - 1], table.At(handle - 1));
    }
    for (int handle : {0, -1, 601, 1 << 30, -2147483647 - 1}) {
        SCOPED_TRACE(handle);
        EXPECT_FALSE(table.Get(handle));
    }
}

TEST(PrinterTable, CloseEmptiesTheTableAndReleaseFreesThePrinters) {
    PrinterTable table;
    boost::weak_ptr<PseudoPrinter> watched;
    {
        boost::shared_ptr<PseudoPrinter> printer = NewPrinter("S");
        watched = printer;
        Append(table, printer);
        Append(table, NewPrinter("T"));
    }
    const int count = table.Close();
    EXPECT_EQ(2, count);
    EXPECT_EQ(0, table.Size());
    EXPECT_FALSE(table.Get(1));
    EXPECT_FALSE(watched.expired());  // closed, not yet released
    table.Release(count);
    EXPECT_TRUE(watched.expired());
}

// Readers look handles up on several threads while a writer appends and,
// at the end, closes and releases the table: every lookup gives the entry's
// own printer or nothing, never another one.
TEST(PrinterTableConcurrency, LookupsRaceAppendsAndTheClose) {
    PrinterTable table;
    const int kPrinters = 300;
    std::vector<boost::shared_ptr<PseudoPrinter>> printers;
    for (int i = 0; i < kPrinters; ++i) printers.push_back(NewPrinter(std::to_string(i)));
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            for (int round = 0; !stop.load(); ++round) {
                const int handle = 1 + (round * 7 + t) % kPrinters;
                const boost::shared_ptr<PseudoPrinter> found = table.Get(handle);
                if (found && found->Info().serial != std::to_string(handle - 1)) ++wrong;
            }
        });
    }
    for (const boost::shared_ptr<PseudoPrinter>& printer : printers) Append(table, printer);
    printers.clear();  // the table holds them alone now
    const int count = table.Close();
    table.Release(count);
    stop = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(kPrinters, count);
}

}  // namespace
