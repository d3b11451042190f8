/*
 * Drives the send dialog without a window or a network: a fake view stands in for the controls and
 * a fake channel records what the dialog looks up, opens, sends and closes. A test opens the
 * dialog, fills the fields, presses Send and then compares the recorded datagrams, the shown texts
 * and the message boxes. The dialog, view and channel live as long as the test, so counts and
 * recorded datagrams add up over several sends unless a test clears them.
 */
#include "wmsgpost/send_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake_dialog_view.h"
#include "wmsgpost/resource.h"

namespace {

using testsupport::FakeDialogView;

// Records lookups and datagrams; each step can be made to fail.
class FakeChannel : public wmsgpost::SendChannel {
 public:
  struct Datagram {
    std::uint32_t address;
    std::uint16_t port;
    std::string bytes;
  };
  // Knows just the names a test put into hosts; for others it returns false and leaves *address
  // alone. The name is recorded first, so failed lookups are seen too.
  bool lookupHost(const std::string& name, std::uint32_t* address) override {
    lookups.push_back(name);
    auto it = hosts.find(name);
    if (it == hosts.end()) return false;
    *address = it->second;
    return true;
  }
  bool open() override {
    // Counts attempts, failed ones included, which is why opens can exceed closes by one when no
    // socket could be made.
    ++opens;
    isOpen = openWorks;
    return openWorks;
  }
  int sendTo(std::uint32_t address, std::uint16_t port, const std::string& datagram) override {
    // Catches a dialog that sends before opening the socket or after closing it.
    EXPECT_TRUE(isOpen);
    sent.push_back({address, port, datagram});
    // With shortBy 1 a datagram of 10 bytes reports 9 sent; with shortBy -1 the result is -1, a
    // failed send.
    return shortBy < 0 ? -1 : static_cast<int>(datagram.size()) - shortBy;
  }
  void close() override {
    ++closes;
    isOpen = false;
  }

  std::map<std::string, std::uint32_t> hosts;
  bool openWorks = true;
  int shortBy = 0;  // bytes the send falls short by; < 0: the send fails
  std::vector<std::string> lookups;
  std::vector<Datagram> sent;
  int opens = 0;
  int closes = 0;
  bool isOpen = false;
};

class SendDialogTest : public ::testing::Test {
 protected:
  // May be called again in one test: it replaces the dialog but keeps the same view and channel.
  void open(const std::string& destination = "127.0.0.1") {
    dialog = std::make_unique<wmsgpost::SendDialog>(channel, destination);
    view.defaultButton = IDC_SEND;
    view.open(*dialog);
  }
  // Fills the four fields and presses Send.
  void send(const std::string& destination, const std::string& facility, const std::string& severity,
            const std::string& message) {
    // A failed ASSERT leaves this helper but not the test that called it, so the test's own checks
    // still run afterwards.
    ASSERT_TRUE(view.type(IDC_SEND_TO, destination));
    ASSERT_TRUE(view.pick(IDC_FACILITY, facility));
    ASSERT_TRUE(view.pick(IDC_SEVERITY, severity));
    ASSERT_TRUE(view.type(IDC_MESSAGE, message));
    ASSERT_TRUE(view.click(IDC_SEND));
  }

  FakeChannel channel;
  FakeDialogView view;
  // Declared last and so destroyed first, while the channel it was given still exists.
  std::unique_ptr<wmsgpost::SendDialog> dialog;
};

TEST_F(SendDialogTest, OpensWithTheListsAndStartingValues) {
  open("10.2.3.4");
  EXPECT_EQ(view.controls[IDC_FACILITY].items.size(), 24u);
  EXPECT_EQ(view.controls[IDC_SEVERITY].items.front(), "Debug");
  EXPECT_EQ(view.shownText(IDC_FACILITY), "User");
  EXPECT_EQ(view.shownText(IDC_SEVERITY), "Info");
  EXPECT_EQ(view.shownText(IDC_SEND_TO), "10.2.3.4");
  EXPECT_EQ(view.shownText(IDC_MESSAGE), "");
  // The template's "Messages sent: 0" is replaced by an empty line.
  view.controls[IDC_LAST_MESSAGE].text = "Messages sent: 0";
  open("10.2.3.4");
  EXPECT_EQ(view.shownText(IDC_LAST_MESSAGE), "");
  // The lists take just their own items: there is no "Local8", and "info" differs from "Info" in
  // case.
  EXPECT_FALSE(view.pick(IDC_FACILITY, "Local8"));
  EXPECT_FALSE(view.pick(IDC_SEVERITY, "info"));
}

TEST_F(SendDialogTest, DatagramIsPriorityTextAndZeroByteToPort514) {
  struct Case {
    const char* facility;
    const char* severity;
    const char* message;
    std::string datagram;
  };
  // The number in angle brackets is facility * 8 + severity: Local3 is 19 and Warning 4, so 19 * 8
  // + 4 = 156. The string lengths count the literal's own zero byte, 9 + 1 = 10 for "<156>test";
  // without a length the string would end before it.
  const Case cases[] = {
      {"Local3", "Warning", "test", std::string("<156>test", 10)},
      {"Printer", "Debug", "x", std::string("<55>x", 6)},
      {"Kernel", "Emergency", "panic", std::string("<0>panic", 9)},
      {"Local7", "Debug", "last", std::string("<191>last", 10)},
      {"User", "Info", "  blanks stay  ", std::string("<14>  blanks stay  ", 20)},
  };
  open();
  for (const Case& c : cases) {
    // Cleared so that the size check below sees the datagrams of this case alone.
    channel.sent.clear();
    send("127.0.0.1", c.facility, c.severity, c.message);
    ASSERT_EQ(channel.sent.size(), 1u) << c.facility;
    EXPECT_EQ(channel.sent[0].bytes, c.datagram);
    EXPECT_EQ(channel.sent[0].bytes.back(), '\0');
    EXPECT_EQ(channel.sent[0].port, 514);
    EXPECT_EQ(channel.sent[0].address, 0x7f000001u);
  }
  // Dotted addresses need no lookup, and each of the five sends opens and closes a socket of its
  // own.
  EXPECT_TRUE(channel.lookups.empty());
  EXPECT_EQ(channel.opens, 5);
  EXPECT_EQ(channel.closes, 5);
  EXPECT_TRUE(view.messageBoxes.empty());
}

TEST_F(SendDialogTest, LastMessageLineCountsAndCutsLongMessages) {
  open();
  const std::string hundred = std::string(50, 'a') + std::string(50, 'b');
  struct Case {
    std::string message;
    std::string shown;
  };
  // Up to 79 characters are shown whole; from 80 on, the first 77 and three dots are shown. The
  // row after the long ones shows that no earlier text is left over.
  const Case cases[] = {
      {hundred, hundred.substr(0, 77) + "..."},
      {std::string(79, 'c'), std::string(79, 'c')},
      {std::string(80, 'd'), std::string(77, 'd') + "..."},
      {"short", "short"},
  };
  int number = 0;
  for (const Case& c : cases) {
    send("127.0.0.1", "User", "Info", c.message);
    ++number;
    // Sent whole, shown cut, in the line and in the message box.
    EXPECT_EQ(channel.sent.back().bytes, "<14>" + c.message + std::string(1, '\0'));
    EXPECT_EQ(view.shownText(IDC_LAST_MESSAGE), "Message #" + std::to_string(number) + ":  " + c.shown);
    // The message field itself is rewritten with the cut text, so pressing Send again would send
    // that shorter text.
    EXPECT_EQ(view.shownText(IDC_MESSAGE), c.shown);
  }
  // Destination and lists keep what they show.
  EXPECT_EQ(view.shownText(IDC_SEND_TO), "127.0.0.1");
  EXPECT_EQ(view.shownText(IDC_FACILITY), "User");
}

TEST_F(SendDialogTest, ReadsEachFieldWithItsLengthLimit) {
  open();
  const std::string longMessage(1300, 'm');
  // Both texts are longer than their limits, 120 against 99 and 1300 against 1199, so that a cut
  // can show.
  send(std::string(120, '1'), "User", "Info", longMessage);
  std::map<int, std::size_t> limits;
  // A field read more than once keeps the limit of its last read.
  for (const auto& read : view.textReads) limits[read.first] = read.second;
  EXPECT_EQ(limits[IDC_SEND_TO], 99u);
  EXPECT_EQ(limits[IDC_FACILITY], 99u);
  EXPECT_EQ(limits[IDC_SEVERITY], 99u);
  EXPECT_EQ(limits[IDC_MESSAGE], 1199u);
  // A run of 99 ones is no dotted address and goes to the lookup, where its length shows the cut.
  // The fake knows no such host, but it records the name all the same.
  ASSERT_EQ(channel.lookups.size(), 1u);
  EXPECT_EQ(channel.lookups[0], std::string(99, '1'));
}

TEST_F(SendDialogTest, EmptyMessageDoesNothing) {
  open();
  // Taken before send(), which types and picks the very values the dialog opened with; any
  // difference afterwards comes from the dialog.
  auto before = view.controls;
  send("127.0.0.1", "User", "Info", "");
  view.pressEnter();
  EXPECT_TRUE(channel.sent.empty());
  EXPECT_EQ(channel.opens, 0);
  EXPECT_TRUE(view.messageBoxes.empty());
  EXPECT_EQ(view.controls, before);
  EXPECT_EQ(dialog->messagesSent(), 0);
}

// An empty destination is no error: there is no lookup, socket or box, yet the message takes a
// number, so the next one is #2.
TEST_F(SendDialogTest, EmptyDestinationSendsNothingButCounts) {
  open();
  send("", "Local3", "Warning", "to nowhere");
  EXPECT_TRUE(channel.sent.empty());
  EXPECT_TRUE(channel.lookups.empty());
  EXPECT_EQ(channel.opens, 0);
  EXPECT_TRUE(view.messageBoxes.empty());
  EXPECT_EQ(view.shownText(IDC_LAST_MESSAGE), "Message #1:  to nowhere");
  send("127.0.0.1", "Local3", "Warning", "then somewhere");
  EXPECT_EQ(view.shownText(IDC_LAST_MESSAGE), "Message #2:  then somewhere");
}

TEST_F(SendDialogTest, HostNamesAndTextsThatAreNoDottedQuadAreLookedUp) {
  // Both names get an address here because a text of three parts is looked up like any other name.
  channel.hosts["loghost"] = 0x0a000005;
  channel.hosts["1.2.3"] = 0x01020003;
  open();
  send("loghost", "User", "Info", "by name");
  send("1.2.3", "User", "Info", "short quad");
  ASSERT_EQ(channel.sent.size(), 2u);
  EXPECT_EQ(channel.sent[0].address, 0x0a000005u);
  EXPECT_EQ(channel.sent[1].address, 0x01020003u);
  EXPECT_EQ(channel.lookups, (std::vector<std::string>{"loghost", "1.2.3"}));
  // A strict quad is used as it stands, 255.255.255.255 included.
  send("255.255.255.255", "User", "Info", "broadcast");
  // All bits set is also what inet_addr returns for a bad address, so this value must not be taken
  // for a failure.
  EXPECT_EQ(channel.sent.back().address, 0xffffffffu);
  EXPECT_EQ(channel.lookups.size(), 2u);
}

TEST_F(SendDialogTest, EachFailedSendShowsOneBoxAndChangesNothing) {
  struct Case {
    const char* name;
    const char* destination;
    bool openWorks;
    int shortBy;
    std::string box;
  };
  const Case cases[] = {
      {"not a dotted quad, unknown", "1.2.3.256", true, 0,
       "ERROR: Unknown 'Send To' host or IP address value specified."},
      {"port suffix", "loghost:1514", true, 0, "ERROR: Unknown 'Send To' host or IP address value specified."},
      {"no socket", "127.0.0.1", false, 0, "ERROR: Cannot make socket.\n"},
      {"short send", "127.0.0.1", true, 1, "ERROR: Cannot send message."},
      {"failed send", "127.0.0.1", true, -1, "ERROR: Cannot send message."},
  };
  for (const Case& c : cases) {
    // Fresh objects for each case, so that counts, boxes and fields start from the same state.
    FakeChannel failing;
    failing.openWorks = c.openWorks;
    failing.shortBy = c.shortBy;
    FakeDialogView v;
    wmsgpost::SendDialog d(failing, "127.0.0.1");
    v.open(d);
    v.type(IDC_SEND_TO, c.destination);
    // Long enough to be cut after a successful send; a failed send that shortened it would show in
    // the comparison of the controls.
    v.type(IDC_MESSAGE, std::string(100, 'z'));
    auto before = v.controls;
    ASSERT_TRUE(v.click(IDC_SEND));
    ASSERT_EQ(v.messageBoxes.size(), 1u) << c.name;
    EXPECT_EQ(v.messageBoxes[0].text, c.box) << c.name;
    EXPECT_EQ(v.messageBoxes[0].caption, "wmsgpost");
    EXPECT_EQ(v.controls, before) << c.name;
    EXPECT_EQ(d.messagesSent(), 0) << c.name;
    // A socket that was opened must be closed even when the send fails. An unknown host gives 0
    // and 0, a short send 1 and 1, and a failed open 1 and 0.
    EXPECT_EQ(failing.opens, failing.closes + (c.openWorks ? 0 : 1)) << c.name << ": socket left open";
  }
}

TEST_F(SendDialogTest, EnterSendsAndEscapeEndsTheDialog) {
  open();
  view.type(IDC_MESSAGE, "entered");
  view.pressEnter();
  EXPECT_EQ(channel.sent.size(), 1u);
  view.defaultButton = 0;  // IDOK without a default button sends too
  // The message field still holds "entered" after the first send, so the second Enter has a text
  // to send.
  view.pressEnter();
  EXPECT_EQ(channel.sent.size(), 2u);
  EXPECT_FALSE(view.ended);
  view.pressEscape();
  EXPECT_TRUE(view.ended);
  EXPECT_EQ(view.endResult, wmsgpost::kDialogCancelled);
}

}  // namespace
