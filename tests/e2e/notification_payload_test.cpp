// What a notification datagram becomes: the type and text a receiver gets,
// or nothing for a datagram that names no open printer; and the log line of
// each delivery.
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "e2e/e2e_support.h"
#include "e2e/notification_support.h"
#include "support/environment.h"

namespace {

using namespace notify_test;
using orltest::kSerialA;

// A notification of printer A with these elements after the serial.
std::string OfA(const std::string& elements) {
    // The elements go in as markup and are not escaped here, so a caller that wants an ampersand
    // in the value must write &amp;amp; itself as XML, which the EscapedText row does.
    return kXmlHead + "<data><serial>" + kSerialA + "</serial>" + elements + "</data>";
}

// For a row with delivered false, type and xml are not looked at; such rows fill them with 0 and
// "".
struct PayloadCase {
    const char* name;
    std::string payload;
    bool delivered;
    int type;
    std::string xml;  // the text the receiver gets
};

// GoogleTest prints a parameter through this operator, so a failing case shows its name and not
// the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const PayloadCase& c) { return os << c.name; }

// Every line the library logged, as written (CR LF line ends).
std::string LogText(const e2e::LogDrive& drive) {
    std::string all;
    for (boost::filesystem::directory_iterator it(drive.Folder()), end; it != end; ++it)
        all += e2e::ReadFile(it->path());
    return all;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class NotificationPayload : public ::testing::TestWithParam<PayloadCase> {
protected:
    void SetUp() override {
        orltest::SetEnv("ORL_MDL_SYSTEM_DRIVE", drive_.Root());
        handle_ = ORL_Open(kSerialA, kOpenTypeSerial);
        ASSERT_GT(handle_, 0);
        ASSERT_EQ(ORL_AddReceiver(handle_, &Receiver<0>, &sink_), kPrnNoError);
    }

    e2e::LogDrive drive_;
    orltest::MediaServer server_;
    Calls calls_;
    Sink sink_{&calls_, nullptr};
    int handle_ = 0;
};

TEST_P(NotificationPayload, ReachesTheReceiverAsExpected) {
    const PayloadCase& c = GetParam();
    server_.SendRawNotification(c.payload);
    // A datagram that is dropped leaves the next one to arrive first.
    if (!c.delivered) server_.SendNotification(orltest::Notification::UpdatedMedia(kSerialA, "sentinel"));
    ASSERT_TRUE(calls_.WaitForCount(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // room for a wrong second call

    const std::vector<Call> calls = calls_.All();
    ASSERT_EQ(calls.size(), 1u);
    const Call& call = calls[0];
    EXPECT_EQ(call.handle, handle_);
    EXPECT_EQ(call.context, &sink_);
    if (c.delivered) {
        EXPECT_EQ(call.type, c.type);
        EXPECT_EQ(call.xml, c.xml);
    } else {
        EXPECT_EQ(call.xml, UpdatedText("sentinel"));
    }

    // One log line per delivery, the text on a line of its own; nothing for
    // a datagram that was dropped.
    const std::string log = LogText(drive_);
    EXPECT_EQ(Count(log, "\tPseudoPrinter::Notify:"), 1u) << log;
    const std::string text = c.delivered ? c.xml : UpdatedText("sentinel");
    EXPECT_NE(log.find(std::string("\tnotify from ") + kSerialA + "@127.0.0.1\r\n" + text + "\r\n"), std::string::npos)
        << log;
}

const PayloadCase kPayloadCases[] = {
    {"UpdatedMediaNo", OfA("<updatedMediaNo>12</updatedMediaNo>"), true, kNotifyUpdatedMediaNo, UpdatedText("12")},
    {"CurrentBankNoLeadingZero", OfA("<currentBankNo>03</currentBankNo>"), true, kNotifyCurrentBankNo, BankText("3")},
    {"CurrentBankNoFraction", OfA("<currentBankNo>2.5</currentBankNo>"), true, kNotifyCurrentBankNo, BankText("2.5")},
    {"CurrentBankNoSignAndPoint", OfA("<currentBankNo>+3.0</currentBankNo>"), true, kNotifyCurrentBankNo,
     BankText("3")},
    {"CurrentBankNoSpacesTrimmed", OfA("<currentBankNo> 4 </currentBankNo>"), true, kNotifyCurrentBankNo,
     BankText("4")},
    {"CurrentBankNoSixDigits", OfA("<currentBankNo>1234567</currentBankNo>"), true, kNotifyCurrentBankNo,
     BankText("1.23457e+06")},
    {"CurrentBankNoNegative", OfA("<currentBankNo>-2</currentBankNo>"), true, kNotifyCurrentBankNo, BankText("-2")},
    {"BothValuesTakeUpdatedMediaNo", OfA("<currentBankNo>4</currentBankNo><updatedMediaNo>7</updatedMediaNo>"), true,
     kNotifyUpdatedMediaNo, UpdatedText("7")},
    {"EmptyUpdatedMediaNo", OfA("<updatedMediaNo></updatedMediaNo>"), true, kNotifyUpdatedMediaNo, UpdatedText("")},
    {"CurrentBankNoNotANumber", OfA("<currentBankNo>x3</currentBankNo>"), true, kNotifyUpdatedMediaNo, ""},
    {"CurrentBankNoTrailingText", OfA("<currentBankNo>3 banks</currentBankNo>"), true, kNotifyUpdatedMediaNo, ""},
    {"CurrentBankNoHexadecimal", OfA("<currentBankNo>0x10</currentBankNo>"), true, kNotifyUpdatedMediaNo, ""},
    {"CurrentBankNoInfinity", OfA("<currentBankNo>inf</currentBankNo>"), true, kNotifyUpdatedMediaNo, ""},
    {"CurrentBankNoEmpty", OfA("<currentBankNo/>"), true, kNotifyUpdatedMediaNo, ""},
    {"NeitherValue", OfA(""), true, kNotifyUpdatedMediaNo, ""},
    {"EscapedText", OfA("<updatedMediaNo>a&amp;b&lt;c&gt;d\"'</updatedMediaNo>"), true, kNotifyUpdatedMediaNo,
     UpdatedText("a&amp;b&lt;c&gt;d\"'")},
    {"TextEndsAtTheFirstNul", OfA("<updatedMediaNo>5</updatedMediaNo>") + std::string(1, '\0') + "<garbage", true,
     kNotifyUpdatedMediaNo, UpdatedText("5")},
    {"NoSerial", kXmlHead + "<data><updatedMediaNo>1</updatedMediaNo></data>", false, 0, ""},
    {"SerialOutsideData",
     kXmlHead + "<other><serial>" + std::string(kSerialA) + "</serial><updatedMediaNo>1</updatedMediaNo></other>",
     false, 0, ""},
    {"UnknownSerial", kXmlHead + "<data><serial>NOPE</serial><updatedMediaNo>1</updatedMediaNo></data>", false, 0, ""},
    {"SerialOfAPrinterNotOpened",
     kXmlHead + "<data><serial>" + std::string(orltest::kSerialB) +
         "</serial><updatedMediaNo>1</updatedMediaNo></data>",
     false, 0, ""},
    {"NotXml", "updatedMediaNo=1 serial=VX2400117", false, 0, ""},
    {"UnclosedXml", kXmlHead + "<data><serial>VX2400117</serial><updatedMediaNo>1", false, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, NotificationPayload, ::testing::ValuesIn(kPayloadCases),
                         [](const ::testing::TestParamInfo<PayloadCase>& p) { return p.param.name; });

// The text with &, < and > in it is well-formed XML whose element reads back
// as the text the server sent.
TEST(NotificationText, EscapedTextReadsBackAsSent) {
    orltest::MediaServer server;
    const int handle = ORL_Open(kSerialA, kOpenTypeSerial);
    ASSERT_GT(handle, 0);
    Calls calls;
    // Declared after the Calls, so that it is destroyed first and no receiver call can record into
    // a Calls that is gone.
    Sink sink{&calls, nullptr};
    ASSERT_EQ(ORL_AddReceiver(handle, &Receiver<0>, &sink), kPrnNoError);

    const std::string sent = "R&D <draft> \"1\" & 'b'";
    server.SendNotification(orltest::Notification::UpdatedMedia(kSerialA, sent));
    ASSERT_TRUE(calls.WaitForCount(1));
    const Call call = calls.All().at(0);
    EXPECT_EQ(call.type, kNotifyUpdatedMediaNo);

    boost::property_tree::ptree tree;
    std::istringstream in(call.xml);
    // read_xml throws on text that is not well-formed, so a bare & or < in the element would
    // already fail here. It also decodes the entities, which is why the value is compared with the
    // unescaped text below.
    ASSERT_NO_THROW(boost::property_tree::read_xml(in, tree)) << call.xml;
    EXPECT_EQ(tree.get<std::string>("data.updatedMediaNo"), sent);
    // The single child is updatedMediaNo: the serial that the datagram carried is not handed on to
    // the receiver.
    EXPECT_EQ(tree.get_child("data").size(), 1u);
}

}  // namespace
