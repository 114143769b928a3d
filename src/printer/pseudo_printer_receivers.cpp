// Notification receivers of a printer: registration, the text handed to
// them, and the thread that calls them for one notification.
#include "printer/pseudo_printer.h"

#include <charconv>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include <boost/property_tree/ptree.hpp>

#include "media/tree_path.h"
#include "printer/notification_delivery.h"
#include "util/logger.h"

namespace {

// The texts handed to receivers; "%1%" is replaced by the value.
const char kUpdatedMediaNoTemplate[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><data><updatedMediaNo>%1%</updatedMediaNo></data>";
const char kCurrentBankNoTemplate[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><data><currentBankNo>%1%</currentBankNo></data>";

std::string FillTemplate(const char* textTemplate, const std::string& value) {
    std::string text(textTemplate);
    const std::size_t at = text.find("%1%");
    if (at != std::string::npos) text.replace(at, 3, value);
    return text;
}

// &, < and > as XML entity references; every other byte unchanged.
std::string EscapeXml(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole text as a decimal floating-point number: an optional sign,
// digits with at most one decimal point (at least one digit), and an
// optional exponent with digits.  No hexadecimal, infinity or NaN; a value
// out of the range of double does not count.  Independent of the locale.
bool ParseDecimalNumber(const std::string& text, double& value) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < n && IsDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (i != n) return false;
    // from_chars takes no '+'; the sign is put back afterwards.
    const bool negative = text[0] == '-';
    const char* first = text.data() + mantissa;
    const char* last = text.data() + n;
    const std::from_chars_result r = std::from_chars(first, last, value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last) return false;
    if (negative) value = -value;
    return true;
}

// As a standard output stream writes a double by default: six significant
// digits, fixed or scientific, whichever is shorter ("%g").
std::string FormatNumber(double value) {
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}

}  // namespace

int PseudoPrinter::AddReceiver(ReceiverFunc func, void* context) {
    if (func == nullptr) return kPrnErrorBadParam;
    boost::mutex::scoped_lock lock(receiversMutex_);
    // A close that came after the handle lookup has emptied the table or is
    // about to: the receiver must not outlive it into the next open.
    if (!active_.load()) return kPrnErrorHandleNotFound;
    if (receivers_.find(func) != receivers_.end()) return kPrnErrorAlreadyExists;
    receivers_.insert(ReceiverMap::value_type(func, context));
    return kPrnNoError;
}

int PseudoPrinter::RemoveReceiver(ReceiverFunc func) {
    if (func == nullptr) return kPrnErrorBadParam;
    boost::mutex::scoped_lock lock(receiversMutex_);
    receivers_.erase(func);
    return kPrnNoError;
}

void PseudoPrinter::Notify(int handle, const boost::asio::ip::udp::endpoint& sender,
                           const boost::property_tree::ptree& notification) {
    {
        boost::mutex::scoped_lock lock(receiversMutex_);
        if (receivers_.empty()) return;
    }

    std::string xml;
    int type = kNotifyUpdatedMediaNo;
    double bank = 0;
    if (const boost::property_tree::ptree* updated = media::FindPath(notification, "data.updatedMediaNo")) {
        xml = FillTemplate(kUpdatedMediaNoTemplate, EscapeXml(updated->data()));
    } else if (const boost::property_tree::ptree* current = media::FindPath(notification, "data.currentBankNo")) {
        if (ParseDecimalNumber(current->data(), bank)) {
            xml = FillTemplate(kCurrentBankNoTemplate, FormatNumber(bank));
            type = kNotifyCurrentBankNo;
        }
    }

    ORL_LOG("PseudoPrinter::Notify", "notify from %s@%s\n%s", info_.serial.c_str(),
            sender.address().to_string().c_str(), xml.c_str());

    // The receivers run on the printer's delivery thread, never here.
    delivery::Post(shared_from_this(), handle, std::move(xml), type);
}

void PseudoPrinter::NotifyReceivers(int handle, std::string xml, int type) const {
    ReceiverMap receivers;
    {
        boost::mutex::scoped_lock lock(receiversMutex_);
        receivers = receivers_;
    }
    for (const ReceiverMap::value_type& entry : receivers) {
        if (delivery::Closing()) return;  // the process is exiting
        try {
            entry.first(handle, type, xml.c_str(), entry.second);
        } catch (...) {
        }
    }
}
