#pragma once
// The floor of a cached text read: a handle-table mutex, a shared_ptr copy,
// an object mutex, a std::map find and the copy out into the caller's
// buffer, with the result codes of the C interface.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ORL_MDL.h"

namespace bench {

// The floor: what every cached read has to do at least.
struct FloorPrinter {
    std::mutex mutex;
    std::map<std::string, std::string> values;
};

class FloorTable {
public:
    int Add(std::shared_ptr<FloorPrinter> printer) {
        std::lock_guard<std::mutex> lock(mutex_);
        printers_.push_back(std::move(printer));
        return static_cast<int>(printers_.size());
    }

    int Get(int handle, const std::string& key, int* size, char* buf) {
        std::shared_ptr<FloorPrinter> printer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (handle < 1 || handle > static_cast<int>(printers_.size())) return kPrnErrorHandleNotFound;
            printer = printers_[handle - 1];
        }
        std::string value;
        {
            std::lock_guard<std::mutex> lock(printer->mutex);
            const auto it = printer->values.find(key);
            if (it == printer->values.end()) return kPrnErrorRequestFailed;
            value = it->second;
        }
        const int n = static_cast<int>(value.size());
        if (n >= *size) {
            *size = n + 1;
            return kPrnErrorBufferTooSmall;
        }
        std::memcpy(buf, value.c_str(), value.size() + 1);
        return kPrnNoError;
    }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<FloorPrinter>> printers_;
};

// A floor printer holding the values a media cache holds after a burst of
// lookups, value among them under key.
inline std::shared_ptr<FloorPrinter> MakeFloorPrinter(const std::string& key, const std::string& value) {
    std::shared_ptr<FloorPrinter> printer = std::make_shared<FloorPrinter>();
    const char* const paths[] = {"data.ID",
                                 "data.cpsName",
                                 "data.allPmi",
                                 "data.version",
                                 "data.TimeStamp",
                                 "data.Manufacturer",
                                 "data.SpecialUse.Type",
                                 "data.ModeInfo.Pass",
                                 "data.ModeInfo.ColorNum",
                                 "data.ModeInfo.Resolution.H"};
    for (const char* path : paths) printer->values[path] = "some value";
    printer->values[key] = value;
    return printer;
}

}  // namespace bench
